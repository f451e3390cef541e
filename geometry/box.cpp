#include "geometry/box.h"

#include <algorithm>

bool Box::intersectLocal(const Ray& ray, Intersection& isect) const {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;

    // Test every face; the smallest accepted t wins, the earlier face on a tie.
    double best = 1e100;
    int bestFace = -1;
    for (int f = 0; f < 6; ++f) {
        const int a = f % 3;
        const int b = (f + 1) % 3;
        const int c = (f + 2) % 3;
        const double p = (f / 3) - 0.5;

        if (d[a] == 0.0) {
            continue;
        }
        // Unlike the sphere and square, a face exactly HitEpsilon away is accepted.
        const double t = (p - o[a]) / d[a];
        if (t < HitEpsilon || t > best) {
            continue;
        }
        // Edges and corners count as inside the face.
        const double qb = o[b] + d[b] * t;
        const double qc = o[c] + d[c] * t;
        if (!(qb >= -0.5 && qb <= 0.5 && qc >= -0.5 && qc <= 0.5)) {
            continue;
        }
        if (t < best) {
            best = t;
            bestFace = f;
        }
    }

    if (bestFace < 0) {
        return false;
    }

    // The outward face normal, not turned toward the ray.
    const int a = bestFace % 3;
    const bool positive = bestFace >= 3;
    isect.object = this;
    isect.t = best;
    const Vec3 p = ray.at(best);
    Vec3 normal;
    normal[a] = positive ? 1.0 : -1.0;
    isect.normal = normal;

    // U runs the other way on the negative faces.
    const int lo = std::min((a + 1) % 3, (a + 2) % 3);
    const int hi = std::max((a + 1) % 3, (a + 2) % 3);
    isect.u = positive ? 0.5 + p[lo] : 0.5 - p[lo];
    isect.v = 0.5 + p[hi];
    return true;
}
