// The spread of a render's work over its rows: the shares it gives, how sampled costs become
// row costs, and sampling a real scene during a render.
#include "cli/work_profile.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "scene/scene.h"

namespace {

TEST(WorkProfile, ShareOfTheWorkInTheFirstRows) {
    const WorkProfile profile({1, 3, 0, 4});
    const struct {
        int rows;
        double share;
    } cases[] = {{0, 0}, {1, 0.125}, {2, 0.5}, {3, 0.5}, {4, 1}, {-1, 0}, {9, 1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(profile.fractionDone(c.rows), c.share) << c.rows;
    }
}

TEST(WorkProfile, WithoutCostsEveryRowCountsTheSame) {
    for (const std::vector<double>& costs :
         {std::vector<double>{0, 0, 0, 0}, std::vector<double>{-1, 0, -2, 0}}) {
        const WorkProfile profile(costs);
        EXPECT_DOUBLE_EQ(profile.fractionDone(1), 0.25);
        EXPECT_DOUBLE_EQ(profile.fractionDone(3), 0.75);
    }
    EXPECT_DOUBLE_EQ(WorkProfile({}).fractionDone(0), 1.0);  // nothing to do: all done
}

TEST(WorkProfile, SampledCostsSpreadToTheNearestRowsPlusAnEvenShare) {
    // Samples at rows 1 and 5 of 8; row 3 is as near to both and takes the upper one.
    const std::vector<double> costs = rowCostsFromSamples({{1, 2.0}, {5, 6.0}}, 8);
    ASSERT_EQ(costs.size(), 8u);
    const double sampled = 3 * 2.0 + 5 * 6.0;
    const double even = sampled / 8 * UniformShare / (1 - UniformShare);
    const std::vector<double> expected = {2 + even, 2 + even, 2 + even, 6 + even,
                                          6 + even, 6 + even, 6 + even, 6 + even};
    for (std::size_t r = 0; r < costs.size(); ++r) {
        EXPECT_NEAR(costs[r], expected[r], 1e-12) << r;
    }
    // The even part is UniformShare of the whole.
    const double total = std::accumulate(costs.begin(), costs.end(), 0.0);
    EXPECT_NEAR(8 * even / total, UniformShare, 1e-12);

    EXPECT_EQ(rowCostsFromSamples({}, 3), std::vector<double>(3, 0.0));
    EXPECT_TRUE(rowCostsFromSamples({{0, 1.0}}, 0).empty());
}

// Sampling runs beside the workers: it must leave the picture and the ray log as they are,
// and give shares that grow from 0 to 1 row by row. (How long the rows take is not checked.)
TEST(WorkProfile, SamplingARenderWritesNothing) {
    TestReporter reporter;
    RayTracer tracer;
    TempDir dir;
    ASSERT_TRUE(tracer.loadScene(
        dir.write("scene.ray",
                  "QOV-raytracer 1.1\n"
                  "point_light { position = (2, 2, 2); color = (1, 1, 1); }\n"
                  "translate(0, 0, -3, sphere { material = { diffuse = (1, 0, 0); } })\n")
            .string(),
        reporter));
    tracer.resizeBand(300, 200, 40, 100);
    const unsigned char* pixels;
    int width, height;
    tracer.getBuffer(pixels, width, height);
    const std::vector<unsigned char> before(pixels, pixels + width * height * 3);

    const WorkProfile profile = sampleWorkProfile(
        tracer, {.settings = {}, .width = 300, .height = 200, .firstRow = 40, .rows = 100});

    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + width * height * 3), before);
    EXPECT_TRUE(tracer.getScene()->rayLog.empty());
    EXPECT_EQ(profile.fractionDone(0), 0.0);
    EXPECT_DOUBLE_EQ(profile.fractionDone(100), 1.0);
    for (int r = 1; r <= 100; ++r) {
        EXPECT_GT(profile.fractionDone(r), profile.fractionDone(r - 1)) << r;
    }
}

}  // namespace
