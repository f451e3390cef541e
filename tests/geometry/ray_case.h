#pragma once

#include <gtest/gtest.h>

#include "math/ray.h"
#include "scene/intersection.h"
#include "scene/scene_object.h"
#include "support/test_support.h"

// One object-space ray and what it should report. The direction is normalised before use.
struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    bool hit;
    double t = 0;
    Vec3 normal;
    double u = 0, v = 0;  // checked only for primitives that write surface coordinates
};

inline RayCase missCase(const char* name, const Vec3& origin, const Vec3& direction) {
    return {name, origin, direction, false, 0, {}, 0, 0};
}

inline Ray unitRay(const Vec3& origin, const Vec3& direction) {
    return Ray(origin, normalize(direction), RayKind::Visibility);
}

// Runs the case on a fresh record and checks hit, object, t, normal and, if asked, (u, v).
inline void expectRayCase(const SceneObject& object, const RayCase& c, bool checkUv,
                          double tolerance = 1e-12) {
    SCOPED_TRACE(c.name);
    Intersection isect;
    const bool hit = object.intersectLocal(unitRay(c.origin, c.direction), isect);
    ASSERT_EQ(hit, c.hit);
    if (!hit) {
        return;
    }
    EXPECT_EQ(isect.object, &object);
    EXPECT_NEAR(isect.t, c.t, tolerance);
    expectNear(isect.normal, c.normal, tolerance);
    if (checkUv) {
        EXPECT_NEAR(isect.u, c.u, tolerance);
        EXPECT_NEAR(isect.v, c.v, tolerance);
    }
}

// Runs the ray on a record whose (u, v) are preset, returning the record.
inline Intersection hitWithPresetUv(const SceneObject& object, const Ray& ray) {
    Intersection isect;
    isect.u = 0.25;
    isect.v = 0.75;
    EXPECT_TRUE(object.intersectLocal(ray, isect));
    return isect;
}
