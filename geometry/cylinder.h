/*
 * Declares a cylinder whose ray test combines one test for the side with one for the end discs;
 * the nearer hit wins, and a disc wins a tie.
 */
#pragma once

#include "geometry/primitive_painter.h"
#include "scene/scene_object.h"

// Radius 1 from z = 0 to z = 1; with `capped`, the two end discs belong to the surface.
class Cylinder : public MaterialSceneObject {
public:
    bool capped;

    Cylinder(Scene* s, std::unique_ptr<Material> m, bool isCapped = true)
        : MaterialSceneObject(s, std::move(m)), capped(isCapped) {}

    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    bool hitsStayInBounds() const override { return true; }
    BoundingBox computeLocalBounds() const override { return {{-1, -1, 0}, {1, 1, 1}}; }
    void drawLocal(int detail, bool useMaterial) const override {
        paintLocal(*this, detail, useMaterial);
    }

private:
    // Leaves isect.object alone; intersectLocal sets it.
    bool intersectBody(const Ray& ray, Intersection& isect) const;
    // Reports no hit for an open tube or when d.z is 0, before dividing by d.z.
    bool intersectCaps(const Ray& ray, Intersection& isect) const;
};
