// The render routine: its workers, how a render ends, bands, and renders side by side.
#include "accel/embree_index.h"
#include "accel/nearest_hit_factory.h"
#include "tracer/render.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "geometry/square.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"
#include "tracer/render_statistics.h"
#include "scene/light.h"

namespace {

// A backdrop, two mirror spheres and a glass one under a light: the depth and antialiasing
// both change the picture.
std::unique_ptr<Scene> mirrorsAndGlass() {
    SceneBuilder b;
    b.add<Square>(translation(0, 0, -6) * scaling(20, 20, 1), diffuse({0.5, 0.6, 0.7}));
    Material mirror = diffuse({0.2, 0.1, 0.1});
    mirror.reflective.value = {0.8, 0.8, 0.8};
    b.add<Sphere>(translation(0.4, 0.1, -4), mirror);
    b.add<Sphere>(translation(-0.6, -0.2, -3) * scaling(0.5, 0.5, 0.5), mirror);
    Material glass = transmissive({0.9, 0.9, 0.9});
    glass.index.value = {1.5, 1.5, 1.5};
    glass.reflective.value = {0.1, 0.1, 0.1};
    b.add<Sphere>(translation(-0.1, 0.3, -2) * scaling(0.3, 0.3, 0.3), glass);
    b.addLight<PointLight>(Vec3(1, 1, 1), Vec3(1, 2, 0), 1.0f, 0.0f, 0.0f);
    return b.finish();
}

std::vector<unsigned char> pixelsOf(const RayTracer& tracer) {
    const unsigned char* pixels;
    int w, h;
    tracer.getBuffer(pixels, w, h);
    return {pixels, pixels + w * h * 3};
}

std::vector<unsigned char> render(RayTracer& tracer, const RenderJob& job) {
    EXPECT_EQ(renderImage(tracer, job).outcome, RenderOutcome::Finished);
    return pixelsOf(tracer);
}

struct Gate {
    std::atomic<bool> reached{false};
    std::atomic<bool> open{false};

    static void await(const std::atomic<bool>& flag) {
        while (!flag.load()) {
            std::this_thread::yield();
        }
    }
};

// Lights from the camera's side, but its shadow test waits at the gate until it opens: a
// worker stays in its first pixel until the test lets it go.
class GatedLight : public DirectionalLight {
public:
    GatedLight(Scene* s, Gate* g) : DirectionalLight(s, {0, 0, -1}, {1, 1, 1}), gate(g) {}
    Vec3 shadowFactor(const Vec3& P, const QueryContext& context) const override {
        gate->reached = true;
        Gate::await(gate->open);
        return DirectionalLight::shadowFactor(P, context);
    }

private:
    Gate* gate;
};

}  // namespace

TEST(Render, WorkersAreCappedAtTheRowsRendered) {
    const struct {
        int threads, rows, workers;
    } cases[] = {{1000, 3, 3}, {2, 3, 2}, {3, 3, 3}, {0, 3, 0}, {1000, 2, 2}, {4, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Render::workerCount(c.threads, c.rows), c.workers)
            << c.threads << " threads, " << c.rows << " rows";
    }
    // Without workers nothing is traced, and the render ends at once.
    RayTracer tracer;
    tracer.setScene(mirrorsAndGlass());
    const RenderResult result = renderImage(tracer, RenderJob::wholeImage({}, 5, 3, 0));
    EXPECT_EQ(result.outcome, RenderOutcome::Finished);
    EXPECT_EQ(result.cursorRow, 0);
    EXPECT_EQ(pixelsOf(tracer), std::vector<unsigned char>(5 * 3 * 3, 0));
}

TEST(Render, ThreadedRenderEqualsOneThread) {
    RayTracer tracer;
    tracer.setScene(mirrorsAndGlass());
    if (EmbreeIndex::builtIn()) {
        prepareNearestHit(*tracer.getScene(), Accel::Embree);
    }
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias);
        const TraceSettings settings{.depth = 3, .antialias = antialias};
        const auto reference = render(tracer, RenderJob::wholeImage(settings, 37, 23, 1));
        for (int threads : {2, 7, 100}) {  // 100: more than the rows
            TraceSettings threaded = settings;
            // Embree's structure, where there is one, gives the tree's pictures.
            threaded.accel = EmbreeIndex::builtIn() && threads == 7 ? Accel::Embree : Accel::Bsp;
            const RenderJob job = RenderJob::wholeImage(threaded, 37, 23, threads);
            EXPECT_EQ(render(tracer, job), reference) << threads << " threads";
            // Workers started on a buffer without a corner cache: the first antialiased
            // pixels make it while the others wait for it.
            tracer.resizeBuffer(1, 1);
            tracer.resizeBuffer(37, 23);
            Render(tracer, job).wait();
            EXPECT_EQ(pixelsOf(tracer), reference) << threads << " threads, no cache";
        }
    }
}

TEST(Render, BandEqualsTheSameRowsOfTheWholeImage) {
    RayTracer tracer;
    tracer.setScene(mirrorsAndGlass());
    const TraceSettings settings{.depth = 2, .antialias = true};
    const auto whole = render(tracer, RenderJob::wholeImage(settings, 30, 20, 2));

    std::atomic<bool> stale{false};
    RenderJob band = RenderJob::wholeImage(settings, 30, 20, 3);
    band.firstRow = 5;
    band.rows = 9;
    band.imageStale = &stale;
    const RenderResult result = renderImage(tracer, band);
    EXPECT_EQ(result.outcome, RenderOutcome::Finished);
    EXPECT_EQ(result.cursorRow, 14);
    EXPECT_TRUE(stale);  // the debugging view is told
    EXPECT_EQ(tracer.bandFirstRow(), 5);
    EXPECT_EQ(tracer.bandEndRow(), 14);
    EXPECT_EQ(pixelsOf(tracer),
              std::vector<unsigned char>(whole.begin() + 5 * 30 * 3, whole.begin() + 14 * 30 * 3));
}

TEST(Render, StopRequestEndsTheRenderAfterThePixelInHand) {
    Gate gate;
    SceneBuilder b;
    b.add<Square>(translation(0, 0, -1) * scaling(10, 10, 1), diffuse({1, 1, 1}));
    b.addLight<GatedLight>(&gate);
    RayTracer tracer;
    tracer.setScene(b.finish());
    RenderSteps steps;
    steps.tickMilliseconds = 0;
    steps.whileRunning = [&gate](Render& run) {
        Gate::await(gate.reached);
        run.requestStop();
        gate.open = true;
    };
    // One worker: it claims the first run of 8 pixels and waits in the first of them.
    const RenderResult result = renderImage(tracer, RenderJob::wholeImage({}, 16, 4, 1), steps);
    EXPECT_EQ(result.outcome, RenderOutcome::Stopped);
    EXPECT_EQ(result.cursorRow, 0);
    const auto pixels = pixelsOf(tracer);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(std::count(pixels.begin() + 3, pixels.end(), 0), 16 * 4 * 3 - 3);
}

TEST(Render, CancelledBeforeStartTracesNothing) {
    RayTracer tracer;
    tracer.setScene(mirrorsAndGlass());
    RenderJob band = RenderJob::wholeImage({}, 8, 6, 2);
    band.firstRow = 2;
    band.rows = 3;
    bool asked = false;
    RenderSteps steps;
    steps.beforeStart = [&] {
        asked = true;
        return false;
    };
    const RenderResult result = renderImage(tracer, band, steps);
    EXPECT_TRUE(asked);
    EXPECT_EQ(result.outcome, RenderOutcome::Stopped);
    EXPECT_EQ(result.cursorRow, 2);
    EXPECT_EQ(pixelsOf(tracer), std::vector<unsigned char>(8 * 3 * 3, 0));  // sized, black
}

// Two tracers borrowing one scene render it at once, with different settings, each on its own
// threads: each picture equals the same render done alone, and so do the counts where they
// do not depend on the threads (without antialiasing).
TEST(Render, TwoRendersOfOneSceneAtOnceEqualEachAlone) {
    const std::unique_ptr<Scene> scene = mirrorsAndGlass();
    const TraceSettings settings[] = {{.depth = 2}, {.depth = 4, .antialias = true}};
    const Accel second = EmbreeIndex::builtIn() ? Accel::Embree : Accel::Bsp;
    auto job = [&](int k, RenderStatistics& statistics) {
        RenderJob j = RenderJob::wholeImage(settings[k], 90, 70, 2);
        j.statistics = &statistics;
        return j;
    };
    std::vector<unsigned char> alone[2];
    RenderStatistics aloneCounts[2];
    for (int k = 0; k < 2; ++k) {
        RayTracer tracer(*scene);
        alone[k] = render(tracer, job(k, aloneCounts[k]));
    }
    ASSERT_NE(alone[0], alone[1]);

    // Together on another scene, the second render through Embree's structure where there is
    // one: both renders prepare their structure as they start, so one builds it while the
    // other may already trace.
    const std::unique_ptr<Scene> shared = mirrorsAndGlass();
    RayTracer first(*shared), other(*shared);
    std::vector<unsigned char> together[2];
    RenderStatistics togetherCounts[2];
    std::thread thread([&] {
        RenderJob j = job(1, togetherCounts[1]);
        j.settings.accel = second;
        prepareNearestHit(*shared, second);
        together[1] = render(other, j);
    });
    prepareNearestHit(*shared, Accel::Bsp);
    together[0] = render(first, job(0, togetherCounts[0]));
    thread.join();
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(together[k], alone[k]);
        if (!settings[k].antialias) {
            EXPECT_EQ(togetherCounts[k].totals, aloneCounts[k].totals);
        }
    }
    EXPECT_TRUE(shared->rayLog.empty());
}
