// Recursive ray tracing: image position -> primary ray -> shaded, reflected, refracted colour.
#include <cmath>

#include "math/ray.h"
#include "scene/intersection.h"
#include "tracer/ray_cutoff.h"
#include "tracer/ray_tracer.h"
#include "scene/scene.h"

namespace {

// Index of refraction of the medium outside every object.
constexpr double OutsideIndex = 1.0003;

// Clamps a channel to [0, 1]. A NaN channel (from degenerate geometry) becomes 0, so that
// the byte conversion downstream stays defined.
double clampChannel(double c) {
    if (!(c >= 0)) {
        return 0;
    }
    return c > 1 ? 1 : c;
}

// The unclamped colour's channel: only NaN becomes 0, as the clamp makes it.
double unclampedChannel(double c) { return c == c ? c : 0; }

}  // namespace

Ray RayTracer::cameraRay(double x, double y) const {
    Ray ray;
    ray.kind = RayKind::Visibility;
    camera().primaryRay(x, y, ray);
    return ray;
}

Vec3 RayTracer::trace(double x, double y, const TraceContext& context) {
    if (!context.rendering()) {
        scene->rayLog.clear();
        loggedColours.clear();
    }
    const Vec3 c = traceRay(cameraRay(x, y), 0, context);
    if (!context.settings.clamp) {
        return {unclampedChannel(c.x), unclampedChannel(c.y), unclampedChannel(c.z)};
    }
    return {clampChannel(c.x), clampChannel(c.y), clampChannel(c.z)};
}

Vec3 RayTracer::traceRay(const Ray& ray, int depth, const Vec3& weight,
                         const TraceContext& context) {
    if (context.rendering()) {
        return followRay(ray, depth, weight, context);
    }
    // The query below adds the next entry of the ray log; its colour is kept beside it.
    const std::size_t entry = scene->rayLog.size();
    const Vec3 colour = followRay(ray, depth, weight, context);
    loggedColours.emplace_back(entry, colour);
    return colour;
}

Vec3 RayTracer::followRay(const Ray& ray, int depth, const Vec3& weight,
                          const TraceContext& context) {
    Intersection isect;
    if (!scene->intersect(ray, isect, context.query)) {
        return {0, 0, 0};
    }
    const Material& m = *isect.getMaterial();
    const Vec3 local = m.shade(*scene, ray, isect, context.query);
    Vec3 reflected(0, 0, 0);
    Vec3 refracted(0, 0, 0);

    if (depth < context.settings.depth) {
        // Secondary rays start exactly at the hit: no offset along N or d.
        const Vec3& d = ray.direction;
        Vec3 N = isect.normal;
        const Vec3 P = ray.origin + d * isect.t;
        const Vec3 R = normalize(d - 2 * dot(N, d) * N);

        // Entering against the normal, or leaving (a grazing ray counts as leaving).
        double iFrom, iTo;
        if (dot(N, d) < 0) {
            iFrom = OutsideIndex;
            iTo = m.index.intensity(isect);
        } else {
            iFrom = m.index.intensity(isect);
            iTo = OutsideIndex;
            N = -N;
        }
        const double eta = iFrom / iTo;
        const double cosI = dot(N, -d);
        const double k = eta * eta * (cosI * cosI - 1) + 1;
        const bool totalInternalReflection = k < 0;

        const double cutoff = context.settings.cutoff;
        const Vec3 kr = m.reflective.evaluate(isect);
        const Vec3 reflectedWeight = prod(weight, kr);
        if (dot(kr, kr) > 0 && !belowCutoff(reflectedWeight, cutoff)) {
            reflected = prod(
                kr, traceRay(Ray(P, R, RayKind::Reflection), depth + 1, reflectedWeight, context));
        }
        const Vec3 kt = m.transmissive.evaluate(isect);
        const Vec3 refractedWeight = prod(weight, kt);
        if (dot(kt, kt) > 0 && !totalInternalReflection && !belowCutoff(refractedWeight, cutoff)) {
            const Vec3 T = normalize(N * (eta * cosI - std::sqrt(k)) + d * eta);
            refracted = prod(
                kt, traceRay(Ray(P, T, RayKind::Refraction), depth + 1, refractedWeight, context));
        }
    }
    return local + reflected + refracted;
}
