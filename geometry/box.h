#pragma once

#include "geometry/primitive_painter.h"
#include "scene/scene_object.h"

// The unit cube -0.5 <= x, y, z <= 0.5. Faces 0, 1, 2 are -x, -y, -z; 3, 4, 5 are +x, +y, +z.
class Box : public MaterialSceneObject {
public:
    using MaterialSceneObject::MaterialSceneObject;

    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    bool hitsStayInBounds() const override { return true; }
    BoundingBox computeLocalBounds() const override {
        return {{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}};
    }
    void drawLocal(int detail, bool useMaterial) const override {
        paintLocal(*this, detail, useMaterial);
    }
};
