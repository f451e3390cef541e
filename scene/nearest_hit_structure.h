#pragma once

#include <vector>

#include "math/ray.h"
#include "scene/intersection.h"
#include "scene/walk_counts.h"

class SceneObject;

// One way of answering the bounded objects' part of a nearest-hit query: the BSP tree, Embree's
// index or the plain list (accel/nearest_hit_factory.h makes each). Built once over the scene's
// bounded objects, then read by many render threads at once.
class NearestHitStructure {
public:
    virtual ~NearestHitStructure() = default;

    // The strictly nearest hit of the objects along the ray, the lower list position keeping a
    // tie, written into `isect` (which may hold a refused candidate on a miss). Adds the work
    // to `counts` when set.
    virtual bool nearest(const Ray& ray, Intersection& isect, WalkCounts* counts) const = 0;
};

// Tests each object in order, keeping the strictly nearest hit in isect (`found` says whether
// it holds one already). Consecutive objects under one transform (a mesh's faces) share the
// ray carried into its space.
bool nearestInList(const std::vector<SceneObject*>& list, const Ray& ray, Intersection& isect,
                   bool found);
