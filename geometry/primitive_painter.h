#pragma once

class Box;
class Cone;
class Cylinder;
class Sphere;
class Square;
class Trimesh;

// How each primitive is drawn in object space in the debugging view; detail is the
// tessellation count. The debugging view installs one; without it primitives draw nothing.
// Called on the user-interface thread only.
class PrimitivePainter {
public:
    virtual ~PrimitivePainter() = default;

    virtual void drawLocal(const Sphere& sphere, int detail, bool useMaterial) = 0;
    virtual void drawLocal(const Square& square, int detail, bool useMaterial) = 0;
    virtual void drawLocal(const Box& box, int detail, bool useMaterial) = 0;
    virtual void drawLocal(const Cylinder& cylinder, int detail, bool useMaterial) = 0;
    virtual void drawLocal(const Cone& cone, int detail, bool useMaterial) = 0;
    virtual void drawLocal(const Trimesh& mesh, int detail, bool useMaterial) = 0;
};

// The installed painter (not owned), or null.
PrimitivePainter* primitivePainter();
void installPrimitivePainter(PrimitivePainter* painter);

// The body of every primitive's drawLocal: hands the primitive to the installed painter.
template <class Primitive>
void paintLocal(const Primitive& primitive, int detail, bool useMaterial) {
    if (PrimitivePainter* painter = primitivePainter()) {
        painter->drawLocal(primitive, detail, useMaterial);
    }
}
