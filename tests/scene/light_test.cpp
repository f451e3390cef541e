/*
 * Checks light falloff with distance, light direction, and how objects between a point and a light
 * filter its colour. The shadow tests place spheres on the +z axis, call finish() to get the
 * scene, and only then construct lights on that scene's pointer. Each asks for the factor at the
 * origin, where white means unblocked and black fully blocked.
 */
#include "scene/light.h"

#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "support/scene_builder.h"
#include "support/test_support.h"

namespace {

// Scaling applies first, so the radius leaves the centre at (x, y, z).
Mat4 sphereAt(double x, double y, double z, double radius) {
    return translation(x, y, z) * scaling(radius, radius, radius);
}

}  // namespace

TEST(PointLight, DistanceFactor) {
    Scene scene;
    // The last three arguments weight 1, d and d² in the divisor: here 1 / 2² = 0.25.
    const PointLight standard(&scene, {1, 1, 1}, {0, 0, 0}, 0, 0, 1);
    EXPECT_DOUBLE_EQ(standard.distanceFactor({2, 0, 0}), 0.25);
    EXPECT_DOUBLE_EQ(standard.distanceFactor({0.5, 0, 0}), 1.0);  // 4 clamped to 1
    const PointLight none(&scene, {1, 1, 1}, {0, 0, 0}, 0, 0, 0);
    EXPECT_DOUBLE_EQ(none.distanceFactor({7, 0, 0}), 1.0);
    // 1 / (1 + 0.5 * 2) = 0.5.
    const PointLight linear(&scene, {1, 1, 1}, {0, 0, 0}, 1, 0.5f, 0);
    EXPECT_DOUBLE_EQ(linear.distanceFactor({2, 0, 0}), 0.5);
}

TEST(DirectionalLight, NormalisesItsDirection) {
    Scene scene;
    const DirectionalLight light(&scene, {0, 0, -5}, {1, 1, 1});
    EXPECT_EQ(light.direction, Vec3(0, 0, -1));
    // The direction is the way the light travels, so directionTo() is its negation, whatever the
    // point.
    EXPECT_EQ(light.directionTo({3, 4, 5}), Vec3(0, 0, 1));
}

TEST(ShadowFactor, TransparentBlockersFilterOncePerEnteredSurface) {
    struct Case {
        const char* name;
        int spheres;
        Vec3 expected;
    };
    const Case cases[] = {{"none", 0, {1, 1, 1}},
                          {"one sphere", 1, {0.5, 0.5, 0.5}},
                          {"two spheres", 2, {0.25, 0.25, 0.25}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b;
        for (int k = 0; k < c.spheres; ++k) {
            // Centres at z = 3 and 6 keep both spheres short of the point light at z = 10.
            // Filtering at exits too would give 0.25 for one sphere.
            b.add<Sphere>(sphereAt(0, 0, 3 + 3 * k, 1), transmissive({0.5, 0.5, 0.5}));
        }
        auto scene = b.finish();
        const PointLight point(scene.get(), {1, 1, 1}, {0, 0, 10}, 0, 0, 1);
        expectNear(point.shadowFactor({0, 0, 0}, {}), c.expected);
        const DirectionalLight sun(scene.get(), {0, 0, -1}, {1, 1, 1});
        expectNear(sun.shadowFactor({0, 0, 0}, {}), c.expected);
    }
}

TEST(ShadowFactor, RangeOfPointAndDirectionalLights) {
    SceneBuilder b;
    b.add<Sphere>(sphereAt(0, 0, 20, 1), Material());  // opaque, beyond the point light
    auto scene = b.finish();
    const PointLight point(scene.get(), {1, 1, 1}, {0, 0, 10}, 0, 0, 1);
    EXPECT_EQ(point.shadowFactor({0, 0, 0}, {}), Vec3(1, 1, 1));
    const DirectionalLight sun(scene.get(), {0, 0, -1}, {1, 1, 1});
    EXPECT_EQ(sun.shadowFactor({0, 0, 0}, {}), Vec3(0, 0, 0));
}

TEST(ShadowFactor, BackFacesDoNotFilter) {
    SceneBuilder b;
    // From the centre, the shadow ray meets the surface only from inside, at z = 1.
    b.add<Sphere>(sphereAt(0, 0, 0, 1), Material());  // opaque; P is inside it
    auto scene = b.finish();
    const PointLight point(scene.get(), {1, 1, 1}, {0, 0, 10}, 0, 0, 1);
    EXPECT_EQ(point.shadowFactor({0, 0, 0}, {}), Vec3(1, 1, 1));
}

TEST(ShadowFactor, ShadowRaysAreLogged) {
    SceneBuilder b;
    b.add<Sphere>(sphereAt(0, 0, 3, 1), transmissive({0.5, 0.5, 0.5}));
    auto scene = b.finish();
    const PointLight point(scene.get(), {1, 1, 1}, {0, 0, 10}, 0, 0, 1);
    point.shadowFactor({0, 0, 0}, recordingQueries());
    // Entry, exit, then the miss that ends the loop.
    ASSERT_EQ(scene->rayLog.size(), 3u);
    EXPECT_EQ(scene->rayLog[0].first.kind, RayKind::Shadow);
    EXPECT_EQ(scene->rayLog[0].first.origin, Vec3(0, 0, 0));
    EXPECT_DOUBLE_EQ(scene->rayLog[1].first.origin.z, 2.0);  // restarts exactly at the hit
    EXPECT_EQ(scene->rayLog[2].second.t, NoHitDistance);

    // Emptied so the last check sees only what the non-recording query adds.
    scene->rayLog.clear();
    point.shadowFactor({0, 0, 0}, QueryContext{});
    EXPECT_TRUE(scene->rayLog.empty());
}
