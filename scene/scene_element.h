#pragma once

#include "math/bounding_box.h"
#include "math/ray.h"
#include "scene/intersection.h"

class Scene;
class Transform;

// Everything a scene holds: geometry and lights.
class SceneElement {
public:
    Scene* scene;  // the owning scene; not owned

    explicit SceneElement(Scene* s) : scene(s) {}
    virtual ~SceneElement() = default;

    SceneElement(const SceneElement&) = delete;
    SceneElement& operator=(const SceneElement&) = delete;

    // Draws the element in the debugging view; detail is the tessellation count.
    virtual void draw(int detail, bool useMaterial) const;
};

// An element placed by a node of the transform tree, answering object-space ray tests.
class Geometry : public SceneElement {
public:
    BoundingBox bounds;                    // world box, all zeros until computeBounds
    const Transform* transform = nullptr;  // set by the creator; owned by the scene's tree

    explicit Geometry(Scene* s) : SceneElement(s) {}

    void draw(int detail, bool useMaterial) const override;

    // Object-space test. The ray's direction has unit length, so t is an object-space distance.
    virtual bool intersectLocal(const Ray& ray, Intersection& isect) const = 0;
    virtual bool hasBoundingBox() const { return false; }
    // Every hit lies inside `bounds`, so a ray that misses the box (with a margin for rounding)
    // misses the object. Only shapes that are sure of it say so.
    virtual bool hitsStayInBounds() const { return false; }
    // No ray ever hits it (a container whose parts are objects of their own): queries may
    // leave it out.
    virtual bool neverHit() const { return false; }
    // bounds = the local box carried to world space by the transform (Transform::worldBox).
    virtual void computeBounds();
    virtual BoundingBox computeLocalBounds() const { return {}; }
    virtual void drawLocal(int detail, bool useMaterial) const;
};
