#pragma once

#include "math/vec3.h"
#include "scene/query_context.h"
#include "scene/scene_element.h"

// A light source. Shading asks each light, in order: directionTo, shadowFactor, colorAt,
// distanceFactor.
class Light : public SceneElement {
public:
    Vec3 color;

    Light(Scene* s, const Vec3& c) : SceneElement(s), color(c) {}

    // Fraction of the light, per channel, that reaches P through the scene: (1, 1, 1) when
    // nothing blocks. Transparent blockers filter once per surface the shadow ray enters. The
    // shadow rays are queries of the context.
    virtual Vec3 shadowFactor(const Vec3& P, const QueryContext& context) const = 0;
    virtual double distanceFactor(const Vec3& P) const = 0;
    virtual Vec3 colorAt(const Vec3& P) const = 0;
    // Unit direction from P toward the light.
    virtual Vec3 directionTo(const Vec3& P) const = 0;
    // Debugging view: the light's marker, and loading it into one OpenGL light.
    // Both go through the installed scene painter, and do nothing without one.
    virtual void drawMarker() const = 0;
    virtual void applyToGL(unsigned int glLightId) const = 0;
};

class PointLight : public Light {
public:
    Vec3 position;
    float constantCoeff, linearCoeff, quadraticCoeff;

    PointLight(Scene* s, const Vec3& c, const Vec3& p, float constant, float linear,
               float quadratic)
        : Light(s, c),
          position(p),
          constantCoeff(constant),
          linearCoeff(linear),
          quadraticCoeff(quadratic) {}

    // Stops at the first blocker beyond the light.
    Vec3 shadowFactor(const Vec3& P, const QueryContext& context) const override;
    // 1 / (c + l d + q d^2), never above 1 (a zero, infinite or NaN quotient gives 1).
    double distanceFactor(const Vec3& P) const override;
    Vec3 colorAt(const Vec3&) const override { return color; }
    Vec3 directionTo(const Vec3& P) const override { return normalize(position - P); }
    // A sun symbol at the light that always faces the viewer.
    void drawMarker() const override;
    // A positional OpenGL light with this light's colour and attenuation.
    void applyToGL(unsigned int glLightId) const override;
};

class DirectionalLight : public Light {
public:
    Vec3 direction;  // the way the light travels, unit length

    DirectionalLight(Scene* s, const Vec3& dir, const Vec3& c)
        : Light(s, c), direction(normalize(dir)) {}

    // Every surface along directionTo counts, however far away.
    Vec3 shadowFactor(const Vec3& P, const QueryContext& context) const override;
    double distanceFactor(const Vec3&) const override { return 1.0; }
    Vec3 colorAt(const Vec3&) const override { return color; }
    Vec3 directionTo(const Vec3&) const override { return -direction; }
    // Four arrows upstream of the origin, pointing the way the light travels.
    void drawMarker() const override;
    // A directional OpenGL light with this light's colour.
    void applyToGL(unsigned int glLightId) const override;
};
