// Direct illumination of a hit: the Phong model over the scene's lights, with their shadows.
#include <cmath>

#include "math/ray.h"
#include "scene/intersection.h"
#include "scene/material.h"
#include "scene/light.h"
#include "scene/scene.h"

Vec3 Material::shade(const Scene& scene, const Ray& ray, const Intersection& isect,
                     const QueryContext& context) const {
    if (context.probeTracing) {
        context.probeTracing->probeLine("Debugging the Phong code (or lack thereof...)");
    }

    // Hit point, view direction and the normal facing the ray.
    const Vec3 P = ray.origin + ray.direction * isect.t;
    const Vec3 V = -ray.direction;
    Vec3 N = isect.normal;
    bool inside = false;
    // A ray that meets the surface from behind, or exactly edge on (dot 0), has the normal turned
    // round and counts as inside.
    if (dot(N, ray.direction) >= 0) {
        N = -N;
        inside = true;
    }

    Vec3 I = emissive.evaluate(isect) + prod(ambient.evaluate(isect), scene.ambient);

    for (const auto& light : scene.lights) {
        const Vec3 L = light->directionTo(P);
        const double NL = dot(N, L);
        // Negated so that a NaN skips the light too; a light behind the surface costs no shadow
        // ray.
        if (!(NL > 0)) {
            continue;
        }
        // L mirrored about N: N = (0, 0, 1) and L = (0.6, 0, 0.8) give NL = 0.8 and R = (-0.6, 0,
        // 0.8).
        const Vec3 R = N * (2 * NL) - L;
        const double RV = dot(R, V);
        Vec3 S = diffuse.evaluate(isect) * NL;
        if (RV > 0) {
            S += specular.evaluate(isect) * std::pow(RV, specularExponent(isect));
        }
        Vec3 A = light->shadowFactor(P, context);
        // shadowFactor filters only where its ray enters a surface, so from inside the way out
        // costs nothing there; this surface's own transmissive colour is applied here instead.
        if (inside) {
            A = prod(A, transmissive.evaluate(isect));
        }
        const Vec3 color = light->colorAt(P);
        const double attenuation = light->distanceFactor(P);
        I += prod(prod(A * attenuation, color), S);
    }
    return I;
}
