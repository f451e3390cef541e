#pragma once

#include <limits>

// Scene files give some values (rotation axes, light attenuation) that are kept in single
// precision. Values beyond the float range become infinities instead of an undefined
// conversion.
inline float narrowToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -largest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}
