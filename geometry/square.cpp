#include "geometry/square.h"

bool Square::intersectLocal(const Ray& ray, Intersection& isect) const {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;

    // Parallel to the plane, including rays lying in it.
    if (d.z == 0.0) {
        return false;
    }

    const double t = -o.z / d.z;
    if (!beyondHitEpsilon(t)) {
        return false;
    }

    // Edges count as inside.
    const Vec3 p = ray.at(t);
    if (p.x < -0.5 || p.x > 0.5 || p.y < -0.5 || p.y > 0.5) {
        return false;
    }

    isect.object = this;
    isect.t = t;
    // Two-sided: the normal faces the incoming ray.
    isect.normal = d.z > 0.0 ? Vec3(0, 0, -1) : Vec3(0, 0, 1);
    isect.u = p.x + 0.5;
    isect.v = p.y + 0.5;
    return true;
}
