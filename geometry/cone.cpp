#include "geometry/cone.h"

#include <algorithm>
#include <cmath>

namespace {
// Radii are kept above zero so that a pointed end still has a (tiny) disc.
constexpr double MinRadius = 0.0001;
// A flatter side is steepened to this slope, so the apex stays at a finite distance.
constexpr double MinSlope = 0.001;
}  // namespace

Cone::Cone(Scene* s, std::unique_ptr<Material> m, double h, double rb, double rt, bool isCapped)
    : MaterialSceneObject(s, std::move(m)), capped(isCapped), height(h) {
    bottomRadius = std::fabs(rb);
    topRadius = std::fabs(rt);
    if (bottomRadius < MinRadius) {
        bottomRadius = MinRadius;
    }
    if (topRadius < MinRadius) {
        topRadius = MinRadius;
    }

    // Always the positive minimum, whatever the sign of the computed slope.
    slope = (topRadius - bottomRadius) / height;
    if (std::fabs(slope) < MinSlope) {
        slope = MinSlope;
    }

    // For a narrowing cone the apex lies above the top, measured from the top disc.
    if (slope > 0.0) {
        apexOffset = bottomRadius / slope;
    } else {
        apexOffset = topRadius / slope;
        apexOffset -= height;
    }

    slopeSquared = slope * slope;
}

BoundingBox Cone::computeLocalBounds() const {
    const double r = topRadius < bottomRadius ? bottomRadius : topRadius;
    return {{-r, -r, std::min(0.0, height)}, {r, r, std::max(0.0, height)}};
}

bool Cone::intersectLocal(const Ray& ray, Intersection& isect) const {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    const double k = slopeSquared;
    const double e = apexOffset;

    double tCur = -1.0;  // nothing yet
    Vec3 n;

    // The side. A ray parallel to a generator line (a = 0) or one whose quadratic
    // has no real root misses the side only: the end discs are still tested below, so that
    // rounding (a ray down the axis gives disc = 0, often computed slightly negative) cannot
    // hide a disc the ray plainly crosses.
    const double a = d.x * d.x + d.y * d.y - k * (d.z * d.z);
    if (a != 0.0) {
        const double b = 2.0 * (d.x * o.x + d.y * o.y - d.z * (o.z + e) * k);
        const double c = o.x * o.x + o.y * o.y - k * ((o.z + e) * (o.z + e));
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            // The nearer side hit in front of the origin and between the end planes. The
            // normal is the gradient of the cone's implicit function.
            const double s = std::sqrt(disc);
            const double t1 = (-b + s) / (2.0 * a);
            const double t2 = (-b - s) / (2.0 * a);
            const Vec3 p1 = ray.at(t1);
            if (withinHeight(p1) && t1 > HitEpsilon) {
                tCur = t1;
                n = Vec3(2.0 * p1.x, 2.0 * p1.y, -2.0 * k * (p1.z + e));
            }
            const Vec3 p2 = ray.at(t2);
            if (withinHeight(p2) && (tCur > t2 || tCur < 0.0) && t2 > HitEpsilon) {
                tCur = t2;
                n = Vec3(2.0 * p2.x, 2.0 * p2.y, -2.0 * k * (p2.z + e));
            }
            if (!capped && dot(n, d) > 0.0) {
                n = -n;
            }
        }
    }

    // The discs, with their outward normals. With d.z = 0 the distances are not
    // finite and fail every test.
    const double tBottom = -o.z / d.z;
    const double tTop = (height - o.z) / d.z;
    if (capped) {
        const Vec3 pb = ray.at(tBottom);
        if (bottomRadius * bottomRadius >= pb.x * pb.x + pb.y * pb.y &&
            (tCur > tBottom || tCur < 0.0) && tBottom > HitEpsilon) {
            tCur = tBottom;
            n = Vec3(0, 0, -1);
        }
        const Vec3 pt = ray.at(tTop);
        if (topRadius * topRadius >= pt.x * pt.x + pt.y * pt.y && (tCur > tTop || tCur < 0.0) &&
            tTop > HitEpsilon) {
            tCur = tTop;
            n = Vec3(0, 0, 1);
        }
    }

    if (tCur <= HitEpsilon) {
        return false;
    }
    isect.t = tCur;
    isect.normal = normalize(n);
    isect.object = this;
    return true;
}
