// Counted renders: the totals of small scenes worked out by hand, the per-pixel work adding up
// to them, and the same counts on any number of threads.
#include "tracer/render_statistics.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "geometry/square.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "scene/light.h"

namespace {

constexpr int W = 40;
constexpr int H = 30;

Material glowing(double level) {
    Material m;
    m.emissive.value = {level, level, level};
    return m;
}

struct Counted {
    TraceCounts totals;
    std::vector<std::uint64_t> work;
    int litPixels = 0;  // not black
};

// Renders the scene at W x H with the default camera, which looks down -z from the origin:
// image position (X, Y) looks at world (X - 0.5, Y - 0.5, -1).
class CountedRender : public ::testing::Test {
protected:
    SceneBuilder builder;
    RayTracer tracer;

    void finish() { tracer.setScene(builder.finish()); }

    Counted render(int depth, bool bsp, int threads = 1, bool antialias = false) {
        tracer.resizeBuffer(1, 1);  // a fresh corner cache for every render
        RenderStatistics statistics;
        const TraceSettings settings{depth, 0, antialias, bsp ? Accel::Bsp : Accel::None};
        RenderJob job = RenderJob::wholeImage(settings, W, H, threads);
        job.statistics = &statistics;
        EXPECT_EQ(renderImage(tracer, job).outcome, RenderOutcome::Finished);

        Counted counted{statistics.totals, statistics.pixelWork, 0};
        const unsigned char* pixels;
        int w, h;
        tracer.getBuffer(pixels, w, h);
        for (int p = 0; p < w * h; ++p) {
            counted.litPixels += (pixels[3 * p] | pixels[3 * p + 1] | pixels[3 * p + 2]) != 0;
        }
        // Every render: the pixels' work adds up to the total.
        EXPECT_EQ(std::accumulate(counted.work.begin(), counted.work.end(), std::uint64_t{0}),
                  counted.totals.work());
        return counted;
    }
};

}  // namespace

// One glowing sphere, no light. The camera stands inside the sphere's box, outside the
// sphere: every camera ray starts in the tree's only cell and in the sphere's box, so each
// visits one leaf and tests the sphere once, as it does without the tree.
TEST_F(CountedRender, OneSphereNoLight) {
    builder.add<Sphere>(translation(0.95, 0.95, -0.3), glowing(0.5));
    finish();
    for (bool bsp : {true, false}) {
        SCOPED_TRACE(bsp);
        const Counted c = render(3, bsp);
        ASSERT_GT(c.litPixels, 0);
        ASSERT_LT(c.litPixels, W * H);
        EXPECT_EQ(c.totals.cameraRays, std::uint64_t{W * H});
        EXPECT_EQ(c.totals.reflectedRays + c.totals.refractedRays + c.totals.shadowRays, 0u);
        EXPECT_EQ(c.totals.hits, std::uint64_t(c.litPixels));
        EXPECT_EQ(c.totals.walk.objectTests, std::uint64_t{W * H});
        EXPECT_EQ(c.totals.walk.innerSteps, 0u);
        EXPECT_EQ(c.totals.walk.leafVisits, bsp ? std::uint64_t{W * H} : 0u);
        EXPECT_EQ(c.totals.subdivisions, 0u);
    }
}

// An opaque plane filling the view, lit by a point light between it and the camera: every
// camera ray hits it, and each hit sends one shadow ray, which reaches the light.
TEST_F(CountedRender, OpaquePlaneUnderOnePointLight) {
    Material plain;
    plain.diffuse.value = {0.8, 0.8, 0.8};
    builder.add<Square>(translation(0, 0, -2) * scaling(10, 10, 1), plain);
    builder.addLight<PointLight>(Vec3(1, 1, 1), Vec3(0, 0, -1), 1.0f, 0.0f, 0.0f);
    finish();
    const Counted c = render(0, true);
    EXPECT_EQ(c.litPixels, W * H);
    EXPECT_EQ(c.totals.cameraRays, std::uint64_t{W * H});
    EXPECT_EQ(c.totals.shadowRays, std::uint64_t{W * H});
    EXPECT_EQ(c.totals.hits, std::uint64_t{W * H});
    EXPECT_EQ(c.totals.reflectedRays + c.totals.refractedRays, 0u);
}

// A clear glass sphere that reflects nothing, at depth 2: a camera ray that hits it refracts
// in, meets the far side from inside (a second hit) and refracts out into empty space. A ray
// leaves a sphere at the angle it entered, so none is reflected totally.
TEST_F(CountedRender, GlassSphereAtDepthTwo) {
    Material glass = glowing(0.2);
    glass.transmissive.value = {1, 1, 1};
    glass.index.value = {1.5, 1.5, 1.5};
    builder.add<Sphere>(translation(0, 0, -3), glass);
    finish();
    for (bool bsp : {true, false}) {
        SCOPED_TRACE(bsp);
        const Counted c = render(2, bsp);
        const auto sphere = std::uint64_t(c.litPixels);
        ASSERT_GT(sphere, 0u);
        EXPECT_EQ(c.totals.cameraRays, std::uint64_t{W * H});
        EXPECT_EQ(c.totals.refractedRays, 2 * sphere);
        EXPECT_EQ(c.totals.hits, 2 * sphere);
        EXPECT_EQ(c.totals.reflectedRays + c.totals.shadowRays, 0u);
    }
}

// Seven spheres under a light, mirrors among them: the tree changes the work, never the rays.
// Without it every query tests every object.
TEST_F(CountedRender, TheTreeChangesOnlyTheWork) {
    Material mirror = glowing(0.1);
    mirror.reflective.value = {0.5, 0.5, 0.5};
    mirror.diffuse.value = {0.5, 0.2, 0.2};
    for (int k = 0; k < 7; ++k) {
        builder.add<Sphere>(
            translation(-1.5 + 0.5 * k, 0.3 * (k % 3) - 0.3, -3 - 0.4 * k) * scaling(0.3, 0.3, 0.3),
            mirror);
    }
    builder.addLight<PointLight>(Vec3(1, 1, 1), Vec3(0, 2, 0), 1.0f, 0.0f, 0.0f);
    finish();
    const Counted on = render(3, true);
    const Counted off = render(3, false);
    EXPECT_GT(on.totals.reflectedRays, 0u);
    EXPECT_GT(on.totals.shadowRays, 0u);
    for (const Counted* c : {&on, &off}) {
        EXPECT_EQ(c->totals.cameraRays, on.totals.cameraRays);
        EXPECT_EQ(c->totals.reflectedRays, on.totals.reflectedRays);
        EXPECT_EQ(c->totals.shadowRays, on.totals.shadowRays);
        EXPECT_EQ(c->totals.hits, on.totals.hits);
    }
    EXPECT_EQ(off.totals.walk.objectTests, 7 * off.totals.queries());
    EXPECT_EQ(off.totals.nodeVisits(), 0u);
    EXPECT_GT(on.totals.nodeVisits(), 0u);
    EXPECT_LT(on.totals.walk.objectTests, off.totals.walk.objectTests);

    // Without antialiasing the counts are the same on any number of threads.
    for (int threads : {2, 7}) {
        const Counted again = render(3, true, threads);
        EXPECT_EQ(again.totals, on.totals) << threads;
        EXPECT_EQ(again.work, on.work) << threads;
    }
    // Antialiasing subdivides where the colours differ, and its work still adds up.
    const Counted smooth = render(3, true, 1, true);
    EXPECT_GT(smooth.totals.subdivisions, 0u);
    EXPECT_GT(smooth.totals.cameraRays, on.totals.cameraRays);
}
