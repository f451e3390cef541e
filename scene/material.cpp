#include "scene/material.h"

#include <cmath>
#include <cstdio>

#include "math/ray.h"
#include "scene/intersection.h"
#include "scene/light.h"
#include "scene/scene.h"
#include "scene/texture_map.h"

std::atomic<bool> probeTracing{false};

Vec3 MaterialValue::evaluate(const Intersection& isect) const {
    if (map) {
        return map->sample(isect.u, isect.v);
    }
    return value;
}

double MaterialValue::intensity(const Intersection& isect) const {
    const Vec3 c = evaluate(isect);
    return 0.299 * c.x + 0.587 * c.y + 0.114 * c.z;
}

Material& Material::operator+=(const Material& other) {
    emissive.value += other.emissive.value;
    ambient.value += other.ambient.value;
    specular.value += other.specular.value;
    diffuse.value += other.diffuse.value;
    reflective.value += other.reflective.value;
    transmissive.value += other.transmissive.value;
    shininess.value += other.shininess.value;
    index.value += other.index.value;
    return *this;
}

Material operator*(double s, const Material& m) {
    Material result = m;
    result.emissive.value = s * m.emissive.value;
    result.ambient.value = s * m.ambient.value;
    result.specular.value = s * m.specular.value;
    result.diffuse.value = s * m.diffuse.value;
    result.reflective.value = s * m.reflective.value;
    result.transmissive.value = s * m.transmissive.value;
    result.shininess.value = s * m.shininess.value;
    result.index.value = s * m.index.value;
    return result;
}

double Material::specularExponent(const Intersection& isect) const {
    const double exponent = shininess.intensity(isect);
    return shininess.map ? exponent * 128.0 : exponent;
}

Vec3 Material::shade(const Scene& scene, const Ray& ray, const Intersection& isect) const {
    if (probeTracing.load(std::memory_order_relaxed)) {
        constexpr const char* Line = "Debugging the Phong code (or lack thereof...)";
        if (scene.settings) {
            scene.settings->probeLine(Line);
        } else {
            std::puts(Line);
        }
    }

    // Hit point, view direction and the normal facing the ray.
    const Vec3 P = ray.origin + ray.direction * isect.t;
    const Vec3 V = -ray.direction;
    Vec3 N = isect.normal;
    bool inside = false;
    if (dot(N, ray.direction) >= 0) {
        N = -N;
        inside = true;
    }

    Vec3 I = emissive.evaluate(isect) + prod(ambient.evaluate(isect), scene.ambient);

    for (const auto& light : scene.lights) {
        const Vec3 L = light->directionTo(P);
        const double NL = dot(N, L);
        if (!(NL > 0)) {
            continue;
        }
        const Vec3 R = N * (2 * NL) - L;
        const double RV = dot(R, V);
        Vec3 S = diffuse.evaluate(isect) * NL;
        if (RV > 0) {
            S += specular.evaluate(isect) * std::pow(RV, specularExponent(isect));
        }
        Vec3 A = light->shadowFactor(P);
        if (inside) {
            A = prod(A, transmissive.evaluate(isect));
        }
        const Vec3 color = light->colorAt(P);
        const double attenuation = light->distanceFactor(P);
        I += prod(prod(A * attenuation, color), S);
    }
    return I;
}
