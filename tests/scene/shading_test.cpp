/*
 * Checks Material::shade one lighting term at a time, with numbers small enough to work out by
 * hand. Most tests fill a Material, give the scene a copy of it through SceneBuilder, send one ray
 * for a hit, and call shade on the test's own Material with that hit. Two tests need no scene:
 * they check the constant lookups and the blending operators.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "geometry/square.h"
#include "scene/material.h"
#include "support/scene_builder.h"
#include "support/test_support.h"

namespace {

// A hit on the unit square at the origin, seen from +z, with normal +z.
struct SquareHit {
    std::unique_ptr<Scene> scene;
    Ray ray{{0, 0, 5}, {0, 0, -1}, RayKind::Visibility};
    Intersection isect;

    // Takes the scene out of the builder, so objects, lights and ambient must be set before this
    // runs. The ray fills isect, which shade then reads.
    explicit SquareHit(SceneBuilder& b) {
        scene = b.finish();
        EXPECT_TRUE(scene->intersect(ray, isect, {}));
    }
};

}  // namespace

TEST(Shade, EmissiveOnlyIgnoresLights) {
    SceneBuilder b;
    Material m;
    m.emissive.value = {0.2, 0.3, 0.4};
    b.add<Square>(Mat4::identity(), m);
    b.addLight<PointLight>(Vec3(1, 1, 1), Vec3(0, 0, 3), 0.f, 0.f, 1.f);
    SquareHit hit(b);
    // Exact equality: the light in front of the square must add nothing when only emission is set.
    EXPECT_EQ(m.shade(*hit.scene, hit.ray, hit.isect, {}), Vec3(0.2, 0.3, 0.4));
}

TEST(Shade, AmbientWithoutLights) {
    SceneBuilder b;
    Material m;
    m.emissive.value = {0.1, 0, 0};
    m.ambient.value = {0.5, 0.5, 1};
    b.add<Square>(Mat4::identity(), m);
    b.scene->ambient = {0.2, 0.4, 0.6};
    SquareHit hit(b);
    // Emission plus ambient product per channel: 0.1 + 0.5 * 0.2 = 0.2, 0.5 * 0.4 = 0.2, 1 * 0.6 =
    // 0.6.
    expectNear(m.shade(*hit.scene, hit.ray, hit.isect, {}), Vec3(0.2, 0.2, 0.6));
}

TEST(Shade, DiffuseAndSpecularFromOnePointLight) {
    SceneBuilder b;
    Material m;
    m.diffuse.value = {0.5, 0.5, 0.5};
    m.specular.value = {1, 1, 1};
    m.shininess.value = {2, 2, 2};
    b.add<Square>(Mat4::identity(), m);
    // Light at distance 1 straight above: NL = 1, R = V, RV = 1; attenuation 1/(0 + 0 + 1).
    b.addLight<PointLight>(Vec3(1, 0.5, 0.25), Vec3(0, 0, 1), 0.f, 0.f, 1.f);
    SquareHit hit(b);
    // Red is (0.5 * 1 + 1 * 1) * 1 = 1.5; green and blue scale it by 0.5 and 0.25. RV = 1 gives 1
    // for whatever exponent.
    expectNear(m.shade(*hit.scene, hit.ray, hit.isect, {}), Vec3(1.5, 0.75, 0.375));
}

TEST(Shade, LightInTheTangentPlaneContributesNothing) {
    SceneBuilder b;
    Material m;
    m.diffuse.value = {1, 1, 1};
    m.specular.value = {1, 1, 1};
    b.add<Square>(Mat4::identity(), m);
    // The direction runs along x, at right angles to the normal +z, so NL is 0 and the highlight
    // must vanish with the diffuse part.
    b.addLight<DirectionalLight>(Vec3(-1, 0, 0), Vec3(1, 1, 1));
    SquareHit hit(b);
    EXPECT_EQ(m.shade(*hit.scene, hit.ray, hit.isect, {}), Vec3(0, 0, 0));
}

TEST(Shade, InsideAnOpaqueObjectOnlyEmissionAndAmbient) {
    SceneBuilder b;
    Material m;
    m.diffuse.value = {1, 1, 1};
    m.ambient.value = {1, 1, 1};
    b.add<Sphere>(Mat4::identity(), m);
    b.addLight<PointLight>(Vec3(1, 1, 1), Vec3(0, 0, 0.5), 0.f, 0.f, 0.f);
    b.scene->ambient = {0.1, 0.1, 0.1};
    auto scene = b.finish();
    // Starts at the sphere's centre, so the surface is hit from within. The light is inside too,
    // yet only 1 * 0.1 of ambient may remain.
    Ray ray({0, 0, 0}, {0, 0, -1}, RayKind::Visibility);
    Intersection isect;
    ASSERT_TRUE(scene->intersect(ray, isect, {}));
    expectNear(m.shade(*scene, ray, isect, {}), Vec3(0.1, 0.1, 0.1));
}

TEST(Shade, SpecularExponentFromConstantOrImage) {
    Material m;
    m.shininess.value = {0.5, 0.5, 0.5};
    Intersection isect;
    // The stored value comes back unscaled, and the index is 1 until set.
    EXPECT_DOUBLE_EQ(m.specularExponent(isect), 0.5);
    EXPECT_DOUBLE_EQ(m.index.intensity(isect), 1.0);
    m.index.value = {1.5, 1.5, 1.5};
    EXPECT_DOUBLE_EQ(m.index.intensity(isect), 1.5);
}

TEST(Shade, ProbeTracingPrintsTheDiagnostic) {
    SceneBuilder b;
    Material m;
    b.add<Square>(Mat4::identity(), m);
    SquareHit hit(b);
    TestReporter lines;
    m.shade(*hit.scene, hit.ray, hit.isect, {.probeTracing = &lines});
    // Without a reporter nothing may be added: the list below has just one line for two calls.
    m.shade(*hit.scene, hit.ray, hit.isect, {});
    EXPECT_EQ(lines.probeLines,
              std::vector<std::string>{"Debugging the Phong code (or lack thereof...)"});
}

TEST(Material, BlendingArithmeticLeavesMapsAlone) {
    Material a;
    a.diffuse.value = {1, 0, 0};
    Material b;
    b.diffuse.value = {0, 1, 0};
    Material sum = 0.5 * a;
    sum += 0.25 * b;
    EXPECT_EQ(sum.diffuse.value, Vec3(0.5, 0.25, 0));
    // Both indices start at 1, so 0.5 * 1 + 0.25 * 1 = 0.75; the weights are not normalized to sum
    // to one.
    EXPECT_EQ(sum.index.value, Vec3(0.75, 0.75, 0.75));
    EXPECT_EQ(sum.diffuse.map, nullptr);
}
