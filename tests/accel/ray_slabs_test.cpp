#include "accel/ray_slabs.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Both forms agree wherever the branch-free one applies.
double entry(const BoundingBox& box, const Ray& ray) {
    const RaySlabs slabs(ray);
    const FloatBox floatBox = FloatBox::around(box);
    const double general = entryDistance(slabs, floatBox);
    if (slabs.regular) {
        EXPECT_EQ(entryDistanceRegular(slabs, floatBox), general);
    }
    return general;
}

}  // namespace

TEST(RaySlabs, EntryDistancesForRegularAndAxisParallelRays) {
    const BoundingBox unit({-1, -1, -1}, {1, 1, 1});
    struct Case {
        Vec3 origin, direction;
        double expected;  // inf: surely missed
    };
    const Case cases[] = {
        {{0, 0, -5}, {0, 0.2, 1}, 4},        // through the box
        {{0, 0, 5}, {0.1, 0.2, 1}, inf},     // box behind the origin
        {{0, 0, 0}, {0.3, -0.2, 0.9}, 0},    // origin inside: entered at once
        {{3, 0, -5}, {0.01, 0.02, 1}, inf},  // passes beside it
        {{0, 0, -5}, {0, 0, 1}, 4},          // parallel to two axes, inside their slabs
        {{1, 0, -5}, {0, 0, 1}, 4},          // on a face plane: inside
        {{1.001, 0, -5}, {0, 0, 1}, inf},    // just outside a face plane
        {{3, 3, 0}, {-1, -1, 0}, 2},         // parallel to z only
        {{2, 2.5, 0}, {-1, 0, 0}, inf},      // parallel to y and z, outside in y
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entry(unit, Ray(c.origin, c.direction, RayKind::Visibility)), c.expected)
            << c.origin << " " << c.direction;
    }
    // An unbounded box is always entered at once, whatever the ray.
    const BoundingBox all({-inf, -inf, -inf}, {inf, inf, inf});
    EXPECT_EQ(entry(all, Ray({0, 0, 0}, {0, 0, 1}, RayKind::Visibility)), 0);
    EXPECT_EQ(entry(all, Ray({1, 2, 3}, {0.3, -0.4, 0.5}, RayKind::Visibility)), 0);
}

TEST(RaySlabs, SinglePrecisionBoxesContainTheirDoubleBoxes) {
    const BoundingBox box({0.1, -1e-30, 1e300}, {0.3, 1e-30, 1e301});
    const FloatBox f = FloatBox::around(box);
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(double{f.lo[k]}, box.min[k]);
        EXPECT_GE(double{f.hi[k]}, box.max[k]);
    }
}

// The walk skips a box the ray enters beyond the best hit so far, so the entry distance must
// never exceed the distance of a point inside the box.
TEST(RaySlabs, NeverEntersBeyondAPointInsideTheBox) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 2000; ++trial) {
        const Vec3 origin(u(random) * 10, u(random) * 10, u(random) * 10);
        Vec3 direction(u(random), u(random), u(random));
        if (trial % 4 == 0) {
            direction[trial % 3] = 0;
        }
        const Ray ray(origin, direction, RayKind::Visibility);
        const double t = std::abs(u(random)) * 20 + 1e-3;
        const Vec3 point = ray.at(t);
        const double half = 1e-6 + std::abs(u(random));
        const Vec3 offset = Vec3(u(random), u(random), u(random)) * (0.9 * half);
        const Vec3 centre = point + offset;  // the point lies inside the box
        const BoundingBox box(centre - Vec3(half, half, half), centre + Vec3(half, half, half));
        EXPECT_LE(entry(box, ray), t) << "trial " << trial;
    }
}
