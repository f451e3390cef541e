#include "geometry/cylinder.h"

#include <cmath>

bool Cylinder::intersectLocal(const Ray& ray, Intersection& isect) const {
    isect.object = this;

    // A disc hit stands unless the side is strictly nearer.
    if (intersectCaps(ray, isect)) {
        Intersection body;
        if (intersectBody(ray, body) && isect.t > body.t) {
            isect = body;
            isect.object = this;
        }
        return true;
    }
    return intersectBody(ray, isect);
}

bool Cylinder::intersectBody(const Ray& ray, Intersection& isect) const {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;

    // The infinite cylinder x^2 + y^2 = 1; a ray along the axis never meets it.
    const double a = d.x * d.x + d.y * d.y;
    const double b = 2.0 * (o.x * d.x + o.y * d.y);
    const double c = o.x * o.x + o.y * o.y - 1.0;
    if (a == 0.0) {
        return false;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) {
        return false;
    }

    const double s = std::sqrt(disc);
    const double tFar = (-b + s) / (2.0 * a);
    if (tFar <= HitEpsilon) {
        return false;
    }

    // The near root, if in front and within the height; its normal is never reversed.
    const double tNear = (-b - s) / (2.0 * a);
    if (tNear > HitEpsilon) {
        const Vec3 p = ray.at(tNear);
        if (p.z >= 0.0 && p.z <= 1.0) {
            isect.t = tNear;
            isect.normal = normalize(Vec3(p.x, p.y, 0.0));
            return true;
        }
    }

    // The far root; an open tube shows its inside wall toward the ray.
    const Vec3 p = ray.at(tFar);
    if (!(p.z >= 0.0 && p.z <= 1.0)) {
        return false;
    }
    Vec3 n(p.x, p.y, 0.0);
    if (!capped && dot(n, d) > 0.0) {
        n = -n;
    }
    isect.t = tFar;
    isect.normal = normalize(n);
    return true;
}

bool Cylinder::intersectCaps(const Ray& ray, Intersection& isect) const {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;

    if (!capped || d.z == 0.0) {
        return false;
    }

    // The disc met first and the one met second.
    const bool upward = d.z > 0.0;
    const double tBottom = -o.z / d.z;
    const double tTop = (1.0 - o.z) / d.z;
    const double tNear = upward ? tBottom : tTop;
    const double tFar = upward ? tTop : tBottom;

    // Discs accept a distance of exactly HitEpsilon.
    if (tFar < HitEpsilon) {
        return false;
    }

    // The near disc, normal facing the ray.
    if (tNear >= HitEpsilon) {
        const Vec3 p = ray.at(tNear);
        if (p.x * p.x + p.y * p.y <= 1.0) {
            isect.t = tNear;
            isect.normal = upward ? Vec3(0, 0, -1) : Vec3(0, 0, 1);
            return true;
        }
    }

    // The far disc, with its outward normal.
    const Vec3 p = ray.at(tFar);
    if (!(p.x * p.x + p.y * p.y <= 1.0)) {
        return false;
    }
    isect.t = tFar;
    isect.normal = upward ? Vec3(0, 0, 1) : Vec3(0, 0, -1);
    return true;
}
