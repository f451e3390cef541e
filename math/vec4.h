#pragma once

#include <algorithm>

#include "math/vec3.h"

// Homogeneous 4-vector: box corners, rows of a scene-file transform, camera quaternions.
struct Vec4 {
    double x = 0, y = 0, z = 0, w = 0;

    constexpr Vec4() = default;
    constexpr Vec4(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr double operator[](int i) const {
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    // The first three components; w is dropped, not divided by.
    constexpr Vec3 xyz() const { return {x, y, z}; }

    constexpr bool operator==(const Vec4&) const = default;
};

inline Vec4 minimum(const Vec4& a, const Vec4& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

inline Vec4 maximum(const Vec4& a, const Vec4& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}
