#pragma once

#include "math/matrix.h"
#include "math/ray.h"
#include "math/vec3.h"

// Axis-aligned box; valid when min <= max on every axis (not checked). Default: all zeros.
struct BoundingBox {
    Vec3 min;
    Vec3 max;

    constexpr BoundingBox() = default;
    constexpr BoundingBox(const Vec3& lo, const Vec3& hi) : min(lo), max(hi) {}

    constexpr bool operator==(const BoundingBox&) const = default;
};

// True when the boxes touch or are apart by at most HitEpsilon on every axis. Symmetric.
inline bool overlaps(const BoundingBox& a, const BoundingBox& b) {
    for (int k = 0; k < 3; ++k) {
        if (!(b.min[k] - HitEpsilon <= a.max[k] && b.max[k] + HitEpsilon >= a.min[k])) {
            return false;
        }
    }
    return true;
}

inline BoundingBox merge(const BoundingBox& a, const BoundingBox& b) {
    return {minimum(a.min, b.min), maximum(a.max, b.max)};
}

// World box of a local box: the extremes of its eight corners under m (w = 1).
BoundingBox transformBox(const Mat4& m, const BoundingBox& box);

// Result of the slab test: tMin is negative when the origin is inside the box.
struct ClipResult {
    bool hit = false;
    double tMin = 0.0;
    double tMax = 0.0;
};

// Slab test of a ray against a box. Misses when the interval empties or when the box lies
// behind the origin (exit distance below HitEpsilon). Origins on a face plane count as inside.
ClipResult clipRay(const BoundingBox& box, const Ray& ray);
