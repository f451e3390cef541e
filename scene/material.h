#pragma once

#include "math/vec3.h"
#include "scene/intersection.h"
#include "scene/query_context.h"
#include "scene/texture_map.h"

struct Ray;
class Scene;

// One material channel: a constant colour, or an image that replaces it when present.
// Scalar channels hold their number s as (s, s, s).
struct MaterialValue {
    Vec3 value;
    const TextureMap* map = nullptr;  // owned by the scene's texture cache

    MaterialValue() = default;
    explicit MaterialValue(const Vec3& v) : value(v) {}
    MaterialValue(const Vec3& v, const TextureMap* m) : value(v), map(m) {}

    // The map's sample at the hit's (u, v) when a map is present, else the constant. Inline
    // (as intensity) because shading asks for it several times a light.
    Vec3 evaluate(const Intersection& isect) const {
        return map ? map->sample(isect.u, isect.v) : value;
    }
    // Luminance of evaluate(): 0.299 r + 0.587 g + 0.114 b; a scalar channel yields s.
    double intensity(const Intersection& isect) const {
        const Vec3 c = evaluate(isect);
        return 0.299 * c.x + 0.587 * c.y + 0.114 * c.z;
    }
};

// How a surface responds to light. Copies share texture maps; a Material owns nothing.
class Material final {
public:
    MaterialValue emissive;
    MaterialValue ambient;
    MaterialValue specular;
    MaterialValue diffuse;
    MaterialValue reflective;
    MaterialValue transmissive;
    MaterialValue shininess;
    MaterialValue index{Vec3(1, 1, 1)};

    // Direct illumination of a hit with the Phong model: emission, ambient light, and for
    // each light a diffuse and a specular term filtered by its shadow test and distance
    // attenuation. Not clamped. While the context's probe traces, it first writes a
    // diagnostic line there.
    virtual Vec3 shade(const Scene& scene, const Ray& ray, const Intersection& isect,
                       const QueryContext& context) const;

    // shininess's intensity, times 128 when it comes from an image (which spans 0 to 128).
    double specularExponent(const Intersection& isect) const {
        const double exponent = shininess.intensity(isect);
        return shininess.map ? exponent * 128.0 : exponent;
    }

    // Channel-wise scaling and accumulation of the constants (maps untouched); used to blend
    // per-vertex mesh materials.
    Material& operator+=(const Material& other);
    friend Material operator*(double s, const Material& m);
};
