#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Which structure answers the bounded objects' part of a nearest-hit query: the BSP tree, an
// Embree BVH, or none (every bounded object in list order).
enum class Accel : unsigned char { Bsp, Embree, None };
inline constexpr std::size_t AccelCount = 3;

// The name the command line and Python use: "bsp", "embree" or "none".
constexpr std::string_view accelName(Accel accel) {
    switch (accel) {
        case Accel::Bsp:
            return "bsp";
        case Accel::Embree:
            return "embree";
        case Accel::None:
            return "none";
    }
    return "bsp";
}

// The choice a name gives, if it is one of those names.
constexpr std::optional<Accel> accelNamed(std::string_view name) {
    for (const Accel accel : {Accel::Bsp, Accel::Embree, Accel::None}) {
        if (name == accelName(accel)) {
            return accel;
        }
    }
    return std::nullopt;
}
