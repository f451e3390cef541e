#pragma once

#include <cmath>
#include <limits>

#include "math/bounding_box.h"

// A box in single precision that contains the double box it was made from: the bounds are
// rounded outward, so a ray that misses it surely misses the original. Half the size of a
// BoundingBox, for the many boxes the tree keeps.
struct FloatBox {
    float lo[3];
    float hi[3];

    static float below(double x) {
        const auto f = static_cast<float>(x);
        return static_cast<double>(f) > x
                   ? std::nextafter(f, -std::numeric_limits<float>::infinity())
                   : f;
    }
    static float above(double x) {
        const auto f = static_cast<float>(x);
        return static_cast<double>(f) < x
                   ? std::nextafter(f, std::numeric_limits<float>::infinity())
                   : f;
    }

    static FloatBox around(const BoundingBox& box) {
        FloatBox f;
        for (int k = 0; k < 3; ++k) {
            f.lo[k] = below(box.min[k]);
            f.hi[k] = above(box.max[k]);
        }
        return f;
    }

    static FloatBox everything() {
        constexpr float inf = std::numeric_limits<float>::infinity();
        return {{-inf, -inf, -inf}, {inf, inf, inf}};
    }

    void grow(const FloatBox& other) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], other.lo[k]);
            hi[k] = std::fmax(hi[k], other.hi[k]);
        }
    }
};
