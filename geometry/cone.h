#pragma once

#include "geometry/primitive_painter.h"
#include "scene/scene_object.h"

// A cone standing on z = 0: radius bottomRadius + slope * z up to z = height, with optional
// end discs. Radii never go below 0.0001 and |slope| never below 0.001.
class Cone : public MaterialSceneObject {
public:
    bool capped;
    double height;
    double bottomRadius;
    double topRadius;
    double slope;
    double slopeSquared;
    double apexOffset;  // the apex of the infinite cone lies at z = -apexOffset

    Cone(Scene* s, std::unique_ptr<Material> m, double height, double bottomRadius,
         double topRadius, bool capped);

    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    // Not inside its box: with its slope raised to the minimum, the side reaches past it.
    bool hitsStayInBounds() const override { return false; }
    BoundingBox computeLocalBounds() const override;
    void drawLocal(int detail, bool useMaterial) const override {
        paintLocal(*this, detail, useMaterial);
    }

private:
    bool withinHeight(const Vec3& p) const { return p.z >= 0 && p.z <= height; }
};
