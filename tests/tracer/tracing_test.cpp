/*
 * Checks the colours and the ray log a RayTracer produces for small scenes whose results can be
 * worked out by hand. Each test builds a scene with SceneBuilder, hands it over through setScene
 * and then traces it. traceRay follows a given ray and returns its raw colour, while trace takes
 * an image position and clamps the result unless the settings say otherwise. Contexts from
 * forRender leave the scene's rayLog alone; those from probeContext fill it for the tests that
 * inspect it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "geometry/square.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"

namespace {

Material mirror(const Vec3& emissive) {
    Material m;
    m.emissive.value = emissive;
    // Full reflectivity keeps each bounce lossless, so a traced colour is a plain sum of
    // emissions.
    m.reflective.value = {1, 1, 1};
    return m;
}

// Two parallel square mirrors facing each other at z = 0 and z = -2, each glowing 0.1 in one
// channel; a ray along the axis bounces between them.
std::unique_ptr<Scene> facingMirrors() {
    SceneBuilder b;
    b.add<Square>(translation(0, 0, -2), mirror({0.1, 0, 0}));
    b.add<Square>(Mat4::identity(), mirror({0, 0.1, 0}));
    return b.finish();
}

}  // namespace

TEST(TraceRay, DepthBoundsTheBounces) {
    RayTracer tracer;
    tracer.setScene(facingMirrors());
    const Ray ray({0, 0, -1}, {0, 0, -1}, RayKind::Visibility);
    struct Case {
        int depth;
        Vec3 expected;
    };
    // Each level adds the emission of the next mirror hit, alternately far and near.
    const Case cases[] = {{0, {0.1, 0, 0}}, {1, {0.1, 0.1, 0}}, {4, {0.3, 0.2, 0}}};
    // Depth 4 allows five hits, far, near, far, near, far: three times 0.1 red and twice 0.1
    // green, hence {0.3, 0.2, 0}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const TraceContext context = TraceContext::forRender({.depth = c.depth});
        // Sums of 0.1 are not exact in binary, so the comparison needs a tolerance.
        expectNear(tracer.traceRay(ray, 0, context), c.expected, 1e-12);
    }
}

TEST(TraceRay, MissIsBlackAndColoursAreNotClamped) {
    SceneBuilder b;
    Material bright;
    bright.emissive.value = {3, 0, 0};
    b.add<Square>(translation(0, 0, -2), bright);
    RayTracer tracer;
    tracer.setScene(b.finish());
    const TraceContext context = TraceContext::forRender({});
    EXPECT_EQ(tracer.traceRay(Ray({0, 0, 0}, {0, 0, 1}, RayKind::Visibility), 0, context),
              Vec3(0, 0, 0));
    EXPECT_EQ(tracer.traceRay(Ray({0, 0, 0}, {0, 0, -1}, RayKind::Visibility), 0, context),
              Vec3(3, 0, 0));
    // The same emission of 3 comes back as 1 here, because trace clamps by default and traceRay
    // does not.
    EXPECT_EQ(tracer.trace(0.5, 0.5, context), Vec3(1, 0, 0));
}

TEST(TraceRay, UnclampedTraceKeepsColoursBeyondTheRangeButNotNaN) {
    SceneBuilder b;
    Material odd;
    odd.emissive.value = {std::nan(""), 3, -0.5};
    b.add<Square>(translation(0, 0, -2), odd);
    RayTracer tracer;
    tracer.setScene(b.finish());
    // The NaN channel becomes 0 with or without clamping; only 3 and -0.5 depend on the setting.
    EXPECT_EQ(tracer.trace(0.5, 0.5, TraceContext::forRender({})), Vec3(0, 1, 0));
    EXPECT_EQ(tracer.trace(0.5, 0.5, TraceContext::forRender({.clamp = false})), Vec3(0, 3, -0.5));
}

TEST(TraceRay, IndexEqualToTheOutsidePassesStraightThrough) {
    SceneBuilder b;
    Material glass;
    glass.transmissive.value = {1, 1, 1};
    glass.index.value = {1.0003, 1.0003, 1.0003};
    b.add<Sphere>(translation(0, 0, -5), glass);
    Material target;
    target.emissive.value = {0, 0, 1};
    // The square is shrunk so that even a slightly bent ray would miss it and return black.
    b.add<Square>(translation(0, 0, -10) * scaling(0.01, 0.01, 1), target);
    RayTracer tracer;
    tracer.setScene(b.finish());
    // Entering and leaving the sphere keeps the direction, so the ray hits the tiny square.
    expectNear(tracer.traceRay(Ray({0, 0, 0}, {0, 0, -1}, RayKind::Visibility), 0,
                               probeContext({.depth = 2})),
               Vec3(0, 0, 1));
    // Entering and leaving each add a ray to the camera's own, so entry 2 is the one past the
    // sphere. The assertion stops the test before a shorter log is indexed.
    ASSERT_GE(tracer.getScene()->rayLog.size(), 3u);
    expectNear(tracer.getScene()->rayLog[2].first.direction, Vec3(0, 0, -1), 1e-15);
}

TEST(TraceRay, TotalInternalReflectionTracesNoRefraction) {
    SceneBuilder b;
    Material glass;
    glass.transmissive.value = {1, 1, 1};
    glass.index.value = {1.5, 1.5, 1.5};
    b.add<Sphere>(Mat4::identity(), glass);
    RayTracer tracer;
    tracer.setScene(b.finish());
    // From inside, leaving at a steep angle: sin > 1 / 1.5.
    const Ray ray({0, 0.9, 0}, normalize(Vec3(1, 0, 0)), RayKind::Visibility);
    // Depth 1 leaves room for one secondary ray, so a missing refraction is due to the angle and
    // not to the depth limit.
    tracer.traceRay(ray, 0, probeContext({.depth = 1}));
    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(tracer.getScene()->rayLog.empty());
    for (const auto& [logged, isect] : tracer.getScene()->rayLog) {
        EXPECT_NE(logged.kind, RayKind::Refraction);
    }
}

TEST(TraceRay, TraceEmptiesTheLogBeforeEachPrimaryRay) {
    RayTracer tracer;
    tracer.setScene(facingMirrors());
    const TraceContext probe = probeContext();
    tracer.trace(0.5, 0.5, probe);
    tracer.trace(0.5, 0.5, probe);
    // Two calls leave one entry; a log that was not emptied would hold both primary rays.
    ASSERT_EQ(tracer.getScene()->rayLog.size(), 1u);
    EXPECT_EQ(tracer.getScene()->rayLog[0].first.kind, RayKind::Visibility);
    EXPECT_EQ(tracer.loggedRayColours().size(), 1u);

    // A render's tracing records nothing, and leaves the probe's log as it was.
    tracer.trace(0.2, 0.7, TraceContext::forRender({.depth = 3}));
    EXPECT_EQ(tracer.getScene()->rayLog.size(), 1u);
    EXPECT_EQ(tracer.loggedRayColours().size(), 1u);
}
