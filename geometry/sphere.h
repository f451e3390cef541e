#pragma once

#include "geometry/primitive_painter.h"
#include "scene/scene_object.h"

// The unit sphere at the object-space origin; size and place come from the transform.
class Sphere : public MaterialSceneObject {
public:
    using MaterialSceneObject::MaterialSceneObject;

    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    bool hitsStayInBounds() const override { return true; }
    BoundingBox computeLocalBounds() const override { return {{-1, -1, -1}, {1, 1, 1}}; }
    void drawLocal(int detail, bool useMaterial) const override {
        paintLocal(*this, detail, useMaterial);
    }
};
