#include "scene/light.h"

#include "scene/material.h"
#include "scene/scene_painter.h"
#include "scene/scene.h"

// Both loops start exactly at P and restart exactly at each hit: no origin offset. The
// primitives' HitEpsilon lower bound keeps a query from finding the surface it starts on.

namespace {

// How many surfaces a shadow ray may cross. A line crosses each primitive at most four times (a
// capped cylinder or cone), so a sound scene never comes near this. It ends the loop when a
// transform of extreme scale makes every step move the origin by next to nothing.
std::size_t shadowStepLimit(const Scene& scene) { return 4 * scene.objects.size() + 16; }

}  // namespace

Vec3 PointLight::shadowFactor(const Vec3& P, const QueryContext& context) const {
    const Vec3 L = directionTo(P);
    Ray ray(P, L, RayKind::Shadow);
    Intersection isect;
    Vec3 attenuation(1, 1, 1);
    const double lightDistanceSquared = (position - P).lengthSquared();
    for (std::size_t steps = shadowStepLimit(*scene);
         steps > 0 && scene->intersect(ray, isect, context); --steps) {
        const Vec3 hit = ray.origin + L * isect.t;
        if (hit == ray.origin) {
            break;  // a step too small to move the origin would repeat forever
        }
        ray.origin = hit;
        if ((hit - P).lengthSquared() > lightDistanceSquared) {
            break;  // the blocker lies beyond the light
        }
        const Vec3 kt = isect.getMaterial()->transmissive.evaluate(isect);
        if (dot(isect.normal, L) < 0) {
            attenuation = prod(attenuation, kt);  // entering a surface filters the light
        }
        if (attenuation == Vec3(0, 0, 0)) {
            break;
        }
    }
    return attenuation;
}

double PointLight::distanceFactor(const Vec3& P) const {
    const double d = (position - P).length();
    const double f =
        1.0 / (static_cast<double>(constantCoeff) + static_cast<double>(linearCoeff) * d +
               static_cast<double>(quadraticCoeff) * d * d);
    return f < 1.0 ? f : 1.0;
}

Vec3 DirectionalLight::shadowFactor(const Vec3& P, const QueryContext& context) const {
    const Vec3 L = normalize(directionTo(P));
    Ray ray(P, L, RayKind::Shadow);
    Intersection isect;
    Vec3 attenuation(1, 1, 1);
    for (std::size_t steps = shadowStepLimit(*scene);
         steps > 0 && scene->intersect(ray, isect, context); --steps) {
        const Vec3 kt = isect.getMaterial()->transmissive.evaluate(isect);
        if (dot(isect.normal, L) < 0) {
            attenuation = prod(attenuation, kt);
        }
        if (attenuation == Vec3(0, 0, 0)) {
            break;
        }
        const Vec3 next = ray.origin + L * isect.t;
        if (next == ray.origin) {
            break;  // a step too small to move the origin would repeat forever
        }
        ray.origin = next;
    }
    return attenuation;
}

void PointLight::drawMarker() const {
    withScenePainter([&](ScenePainter& painter) { painter.drawMarker(*this); });
}

void PointLight::applyToGL(unsigned int glLightId) const {
    withScenePainter([&](ScenePainter& painter) { painter.applyToGL(*this, glLightId); });
}

void DirectionalLight::drawMarker() const {
    withScenePainter([&](ScenePainter& painter) { painter.drawMarker(*this); });
}

void DirectionalLight::applyToGL(unsigned int glLightId) const {
    withScenePainter([&](ScenePainter& painter) { painter.applyToGL(*this, glLightId); });
}
