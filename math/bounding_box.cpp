/*
 * Carries boxes through a matrix and clips rays against them, narrowing one interval of ray
 * parameters axis by axis.
 */
#include "math/bounding_box.h"

BoundingBox transformBox(const Mat4& m, const BoundingBox& box) {
    Vec4 lo, hi;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 choose max over min on x, y and z: corner 5 is (max, min, max).
        const Vec4 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                     (corner & 4) ? box.max.z : box.min.z, 1.0);
        const Vec4 q = m * p;
        if (corner == 0) {
            lo = hi = q;
        } else {
            lo = minimum(lo, q);
            hi = maximum(hi, q);
        }
    }
    return {lo.xyz(), hi.xyz()};
}

ClipResult clipRay(const BoundingBox& box, const Ray& ray) {
    double tmin = -1e308;
    double tmax = 1e308;
    for (int k = 0; k < 3; ++k) {
        const double o = ray.origin[k];
        const double d = ray.direction[k];
        // A ray parallel to this slab never crosses its planes, and dividing would give NaN for an
        // origin on a face, so the origin alone decides.
        if (d == 0.0) {
            if (o < box.min[k] || o > box.max[k]) {
                return {};
            }
            continue;
        }
        double t1 = (box.min[k] - o) / d;
        double t2 = (box.max[k] - o) / d;
        if (t2 < t1) {
            std::swap(t1, t2);
        }
        if (t1 > tmin) {
            tmin = t1;
        }
        if (t2 < tmax) {
            tmax = t2;
        }
        if (tmax < tmin || tmax < HitEpsilon) {
            return {};
        }
    }
    return {true, tmin, tmax};
}
