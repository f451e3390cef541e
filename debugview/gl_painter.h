#pragma once

#include "geometry/primitive_painter.h"
#include "scene/scene_painter.h"

// The debugging view's OpenGL drawing of scene elements and primitives. Everything runs on
// the user-interface thread with the view's context current.
class GLPainter : public ScenePainter, public PrimitivePainter {
public:
    void drawGeometry(const Geometry& geometry, int detail, bool useMaterial) override;
    void drawObject(const SceneObject& object, int detail, bool useMaterial) override;
    void drawMarker(const PointLight& light) override;
    void drawMarker(const DirectionalLight& light) override;
    void applyToGL(const PointLight& light, unsigned int glLightId) override;
    void applyToGL(const DirectionalLight& light, unsigned int glLightId) override;

    void drawLocal(const Sphere& sphere, int detail, bool useMaterial) override;
    void drawLocal(const Square& square, int detail, bool useMaterial) override;
    void drawLocal(const Box& box, int detail, bool useMaterial) override;
    void drawLocal(const Cylinder& cylinder, int detail, bool useMaterial) override;
    void drawLocal(const Cone& cone, int detail, bool useMaterial) override;
    void drawLocal(const Trimesh& mesh, int detail, bool useMaterial) override;
};

// Installs the one GLPainter for scene elements and primitives (again is harmless).
void installGLPainter();
