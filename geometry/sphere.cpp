#include "geometry/sphere.h"

#include <cmath>

bool Sphere::intersectLocal(const Ray& ray, Intersection& isect) const {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;

    // Half-b form of the quadratic; valid because the direction is unit length.
    const double b = -dot(o, d);
    const double c = dot(o, o) - 1.0;
    const double disc = b * b - c;
    if (disc < 0.0) {
        return false;
    }

    // The whole sphere lies behind (or at) the origin.
    const double s = std::sqrt(disc);
    const double tFar = b + s;
    if (!beyondHitEpsilon(tFar)) {
        return false;
    }

    isect.object = this;

    // From inside (or on the surface) the near root is not in front: take the far one.
    const double tNear = b - s;
    const double t = beyondHitEpsilon(tNear) ? tNear : tFar;

    // The outward normal, never turned toward the ray; u and v stay as they were.
    isect.t = t;
    isect.normal = normalize(ray.at(t));
    return true;
}
