#pragma once

#include "geometry/primitive_painter.h"
#include "scene/scene_object.h"

// The unit square -0.5 <= x, y <= 0.5 in the plane z = 0, hit from both sides.
class Square : public MaterialSceneObject {
public:
    using MaterialSceneObject::MaterialSceneObject;

    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    bool hitsStayInBounds() const override { return true; }
    BoundingBox computeLocalBounds() const override {
        return {{-0.5, -0.5, -HitEpsilon}, {0.5, 0.5, HitEpsilon}};
    }
    void drawLocal(int detail, bool useMaterial) const override {
        paintLocal(*this, detail, useMaterial);
    }
};
