#pragma once

#include <cstdint>

#include "math/vec3.h"

// Smallest accepted hit distance of every primitive, tolerance of box overlap and BSP cells.
inline constexpr double HitEpsilon = 0.00001;
// The t written into a query's record when the scene finds nothing.
inline constexpr double NoHitDistance = 1000.0;

// Why a ray was cast; also the labels of the debugging view.
enum class RayKind : std::int32_t { Visibility = 0, Reflection = 1, Refraction = 2, Shadow = 3 };

// A ray: origin + direction * t. Camera and shadow rays carry unit directions.
struct Ray {
    Vec3 origin;
    Vec3 direction;
    RayKind kind = RayKind::Visibility;

    constexpr Ray() = default;
    constexpr Ray(const Vec3& o, const Vec3& d, RayKind k) : origin(o), direction(d), kind(k) {}

    constexpr Vec3 at(double t) const { return origin + direction * t; }
};

// The hit-distance rule shared by the primitives that reject distances at the tolerance.
constexpr bool beyondHitEpsilon(double t) { return t > HitEpsilon; }

// The strict-nearer rule shared by every nearest-hit search: at equal distance the earlier
// candidate stays.
constexpr bool isNearer(bool foundBefore, double candidateT, double currentT) {
    return !foundBefore || candidateT < currentT;
}
