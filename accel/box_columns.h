#pragma once

#include <cstddef>
#include <vector>

#include "accel/float_box.h"
#include "accel/ray_slabs.h"

// Boxes stored column by column (every min x, then every min y, ...) so that one ray is tested
// against a run of them with wide arithmetic. Kept in single precision, rounded outward (see
// FloatBox); the tests themselves run in double precision.
class BoxColumns {
public:
    void push_back(const FloatBox& box);
    void clear();
    void reserve(std::size_t count);
    void shrink_to_fit();
    std::size_t size() const { return lo[0].size(); }
    FloatBox operator[](std::size_t i) const {
        return {{lo[0][i], lo[1][i], lo[2][i]}, {hi[0][i], hi[1][i], hi[2][i]}};
    }

    // entryDistance of the ray into each box of [first, first + count), into distances.
    void entryDistances(const RaySlabs& ray, std::size_t first, std::size_t count,
                        double* distances) const;

private:
    std::vector<float> lo[3];
    std::vector<float> hi[3];
};
