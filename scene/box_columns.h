#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "math/bounding_box.h"
#include "math/ray.h"
#include "scene/float_box.h"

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

// entryDistance for a regular ray (see RaySlabs) and a finite box, where no NaN can arise:
// the near plane of each axis follows from the sign of the direction, without branches.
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

// Boxes stored column by column (every min x, then every min y, ...) so that one ray is tested
// against a run of them with wide, branch-free arithmetic. Kept in single precision, rounded
// outward (see FloatBox); the tests themselves run in double precision.
class BoxColumns {
public:
    void push_back(const FloatBox& box);
    void clear();
    void shrink_to_fit();
    std::size_t size() const { return lo[0].size(); }
    FloatBox operator[](std::size_t i) const;

    // Bit j is set unless the ray surely misses box first + j or that box lies wholly behind
    // the origin (count <= 64). Undecidable cases count as possible hits.
    std::uint64_t mayHit(const RaySlabs& ray, std::size_t first, std::size_t count) const;

private:
    std::vector<float> lo[3];
    std::vector<float> hi[3];
};
