#include "tracer/ray_cutoff.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geometry/square.h"
#include "parser/parse_helpers.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"

namespace {

Material glowingMirror(const Vec3& emissive, const Vec3& reflective) {
    Material m;
    m.emissive.value = emissive;
    m.reflective.value = reflective;
    return m;
}

}  // namespace

// A ray along the axis between two facing mirrors; each level adds the next mirror's glow,
// scaled by the reflective factors of the bounces before it. The cutoff ends the chain at the
// first bounce whose weight (largest channel) is below it; a weight equal to it is traced.
TEST(RayCutoff, EndsTheChainAtTheFirstFaintBounce) {
    struct Case {
        Vec3 reflective;
        double cutoff;
        int bounces;  // secondary rays expected to be traced
    };
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, 0, 10},  {{0.5, 0.5, 0.5}, 0.25, 2},    {{0.5, 0.5, 0.5}, 0.26, 1},
        {{0.5, 0.5, 0.5}, 0.5, 1}, {{0.5, 0.5, 0.5}, 0.51, 0},    {{0.1, 0.5, 0.1}, 0.25, 2},
        {{0.1, 0.5, 0.1}, 0.3, 1}, {{0.5, 0.5, 0.5}, 1e-300, 10},
    };
    const Vec3 far(0.1, 0, 0);
    const Vec3 near(0, 0.1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cutoff " << c.cutoff << ", kr " << c.reflective.y);
        SceneBuilder b;
        b.add<Square>(translation(0, 0, -2), glowingMirror(far, c.reflective));
        b.add<Square>(Mat4::identity(), glowingMirror(near, c.reflective));
        RayTracer tracer;
        tracer.setScene(b.finish());

        // Hit k (0 the primary hit) glows far or near alternately; colour_k = glow_k +
        // kr * colour_(k+1), evaluated from the last traced hit back.
        Vec3 expected(0, 0, 0);
        for (int k = c.bounces; k >= 0; --k) {
            expected = (k % 2 == 0 ? far : near) + prod(c.reflective, expected);
        }
        const Ray ray({0, 0, -1}, {0, 0, -1}, RayKind::Visibility);
        const TraceContext context = TraceContext::forRender({.depth = 10, .cutoff = c.cutoff});
        expectNear(tracer.traceRay(ray, 0, context), expected, 1e-15);
    }
}

TEST(RayCutoff, BelowCutoffComparesTheLargestChannel) {
    EXPECT_FALSE(belowCutoff({0.001, 0.5, 0.001}, 0.4));
    EXPECT_TRUE(belowCutoff({0.3, 0.39, 0.1}, 0.4));
    EXPECT_FALSE(belowCutoff({0.4, 0, 0}, 0.4));
    EXPECT_FALSE(belowCutoff({0, 0, 0}, 0));  // no cutoff: every ray is traced
}

TEST(RayCutoff, BranchingSurfacesAreThoseThatBothReflectAndTransmit) {
    struct Case {
        const char* body;
        bool branching;
    };
    const Case cases[] = {
        {"sphere { material = { reflective = (0.1, 0.1, 0.1); transmissive = (0.9, 0.9, 0.9); } }",
         true},
        {"sphere { material = { reflective = (1, 1, 1); } }\n"
         "box { material = { transmissive = (1, 1, 1); } }",
         false},
        {"sphere { material = { reflective = (0, 0, 0); transmissive = (0, 0, 0.5); } }", false},
        // Vertex materials blend: one vertex reflects, another transmits.
        {"trimesh { points = ((0, 0, 0), (1, 0, 0), (0, 1, 0));\n"
         "  materials = ({ reflective = (1, 1, 1); }, { transmissive = (1, 1, 1); }, {});\n"
         "  faces = ((0, 1, 2)); }",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto scene = parseBody(c.body);
        EXPECT_EQ(hasBranchingSurfaces(*scene), c.branching);
    }
}

TEST(RayCutoff, WarnsOfDeepBranchingRendersWithoutACutoff) {
    const std::string Option = "--cutoff 0.004";
    const auto glass = parseBody(
        "sphere { material = { reflective = (0.1, 0.1, 0.1); transmissive = (0.9, 0.9, 0.9); } }");
    const auto mirror = parseBody("sphere { material = { reflective = (1, 1, 1); } }");
    EXPECT_FALSE(runawayDepthWarning(*glass, BranchingDepthWarningLevel, 0, Option));
    EXPECT_FALSE(runawayDepthWarning(*glass, 1000, SuggestedCutoff, Option));
    EXPECT_FALSE(runawayDepthWarning(*mirror, 1000, 0, Option));
    const auto warning = runawayDepthWarning(*glass, BranchingDepthWarningLevel + 1, 0, Option);
    ASSERT_TRUE(warning);
    EXPECT_EQ(*warning,
              "Warning: recursion level 21 with surfaces that both reflect and refract: the rays "
              "traced can double with each level, so this render may take very long. A cutoff "
              "(--cutoff 0.004) stops rays that add less than that to a pixel.");
}

TEST(RayCutoff, RefusesNegativeAndNonNumbers) {
    for (const double good : {0.0, 0.004, 1.0, 2.5}) {
        EXPECT_FALSE(cutoffProblem(good)) << good;
    }
    for (const double bad : {-0.001, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(cutoffProblem(bad)) << bad;
    }
}
