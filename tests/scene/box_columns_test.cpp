#include "scene/box_columns.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

bool mayHit(const BoundingBox& box, const Ray& ray) {
    BoxColumns columns;
    columns.push_back(FloatBox::around(box));
    return columns.mayHit(RaySlabs(ray), 0, 1) == 1;
}

}  // namespace

TEST(BoxColumns, DecidesSingleBoxesForRegularAndAxisParallelRays) {
    const BoundingBox unit({-1, -1, -1}, {1, 1, 1});
    struct Case {
        Vec3 origin, direction;
        bool expected;
    };
    const Case cases[] = {
        {{0, 0, -5}, {0.1, 0.2, 1}, true},     // through the box
        {{0, 0, 5}, {0.1, 0.2, 1}, false},     // box behind the origin
        {{0, 0, 0}, {0.3, -0.2, 0.9}, true},   // origin inside
        {{3, 0, -5}, {0.01, 0.02, 1}, false},  // passes beside it
        {{0, 0, -5}, {0, 0, 1}, true},         // parallel to two axes, inside their slabs
        {{1, 0, -5}, {0, 0, 1}, true},         // on a face plane: inside
        {{1.001, 0, -5}, {0, 0, 1}, false},    // just outside a face plane
        {{2, 2, 0}, {-1, -1, 0}, true},        // parallel to z only
        {{2, 2.5, 0}, {-1, 0, 0}, false},      // parallel to y and z, outside in y
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayHit(unit, Ray(c.origin, c.direction, RayKind::Visibility)), c.expected)
            << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    }
    // An unbounded box always passes, whatever the ray.
    const BoundingBox all({-inf, -inf, -inf}, {inf, inf, inf});
    EXPECT_TRUE(mayHit(all, Ray({0, 0, 0}, {0, 0, 1}, RayKind::Visibility)));
    EXPECT_TRUE(mayHit(all, Ray({1, 2, 3}, {0.3, -0.4, 0.5}, RayKind::Visibility)));
}

TEST(BoxColumns, NeverRejectsABoxHoldingAPointAheadOnTheRay) {
    // Runs of up to 64 boxes around points on random rays, plus far-away decoys: every box
    // around a point ahead must pass, in its own bit.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        const Vec3 origin(u(random) * 10, u(random) * 10, u(random) * 10);
        Vec3 direction(u(random), u(random), u(random));
        if (trial % 4 == 0) {
            direction[trial % 3] = 0;
        }
        const Ray ray(origin, direction, RayKind::Visibility);
        BoxColumns columns;
        std::uint64_t expected = 0;
        const int count = 1 + trial % 64;
        for (int j = 0; j < count; ++j) {
            const double half = 1e-3 + std::abs(u(random));
            Vec3 centre = ray.at(std::abs(u(random)) * 20 + 1e-3);
            if (j % 3 == 2) {
                centre = centre + Vec3(50, 50, 50);  // a decoy off the ray
            } else {
                expected |= std::uint64_t{1} << j;
            }
            columns.push_back(FloatBox::around(
                {centre - Vec3(half, half, half), centre + Vec3(half, half, half)}));
        }
        const std::uint64_t got = columns.mayHit(RaySlabs(ray), 0, count);
        EXPECT_EQ(got & expected, expected) << "trial " << trial;
    }
}
