#pragma once

#include <algorithm>
#include <limits>
#include <utility>

#include "accel/float_box.h"
#include "math/ray.h"

// A ray prepared for slab tests against many boxes.
struct RaySlabs {
    double origin[3];
    double direction[3];
    double inverse[3];  // 1 / direction
    // Every component finite and every inverse finite: no slab product can be NaN, so the
    // branch-free test applies.
    bool regular;

    explicit RaySlabs(const Ray& ray);
};

// Distance at which the ray enters the box, at least 0; infinity when it surely misses the box
// or the box lies wholly behind the origin. Undecidable cases (NaN) count as entering at once.
inline double entryDistance(const RaySlabs& ray, const FloatBox& box) {
    double near = 0.0;
    double far = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const double lo = box.lo[k];
        const double hi = box.hi[k];
        if (ray.direction[k] == 0.0) {
            if (ray.origin[k] < lo || ray.origin[k] > hi) {
                return std::numeric_limits<double>::infinity();
            }
            continue;
        }
        double t1 = (lo - ray.origin[k]) * ray.inverse[k];
        double t2 = (hi - ray.origin[k]) * ray.inverse[k];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        if (t1 > near) {
            near = t1;
        }
        if (t2 < far) {
            far = t2;
        }
    }
    return near > far ? std::numeric_limits<double>::infinity() : near;
}

// entryDistance for a regular ray (see RaySlabs) and a box without NaN (infinite bounds are
// fine): the near plane of each axis follows from the sign of the direction, without branches.
inline double entryDistanceRegular(const RaySlabs& ray, const FloatBox& box) {
    double near = 0.0;
    double far = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const bool negative = ray.inverse[k] < 0.0;
        const double toNear = ((negative ? box.hi[k] : box.lo[k]) - ray.origin[k]) * ray.inverse[k];
        const double toFar = ((negative ? box.lo[k] : box.hi[k]) - ray.origin[k]) * ray.inverse[k];
        near = std::max(near, toNear);
        far = std::min(far, toFar);
    }
    return near <= far ? near : std::numeric_limits<double>::infinity();
}
