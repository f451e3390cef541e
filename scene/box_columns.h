#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/bounding_box.h"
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

// Boxes stored column by column (every min x, then every min y, ...) so that one ray is tested
// against a run of them with wide, branch-free arithmetic.
class BoxColumns {
public:
    void push_back(const BoundingBox& box);
    void clear();
    void shrink_to_fit();
    std::size_t size() const { return lo[0].size(); }
    BoundingBox operator[](std::size_t i) const;

    // Bit j is set unless the ray surely misses box first + j or that box lies wholly behind
    // the origin (count <= 64). Undecidable cases count as possible hits.
    std::uint64_t mayHit(const RaySlabs& ray, std::size_t first, std::size_t count) const;

private:
    std::vector<double> lo[3];
    std::vector<double> hi[3];
};
