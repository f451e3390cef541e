/*
 * Checks ray hits on the unit square in the plane z = 0, centred on the origin. Its normal faces
 * the side the ray comes from, and (u, v) is the hit point's (x, y) plus 0.5, so the table is run
 * with the (u, v) check on.
 */
#include "geometry/square.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ray_case.h"

namespace {

Square makeSquare() { return Square(nullptr, std::make_unique<Material>()); }

}  // namespace

TEST(Square, RayCases) {
    const Square square = makeSquare();
    // The oblique ray drops 1 while moving 0.4 in x, so it lands at (0.4, 0.1), giving (u, v) =
    // (0.9, 0.6) and t = sqrt(1 + 0.16).
    const RayCase cases[] = {
        {"corner from above", {0.5, 0.5, 3}, {0, 0, -1}, true, 3, {0, 0, 1}, 1, 1},
        {"centre from below", {0, 0, -3}, {0, 0, 1}, true, 3, {0, 0, -1}, 0.5, 0.5},
        {"lower-left corner", {-0.5, -0.5, 2}, {0, 0, -1}, true, 2, {0, 0, 1}, 0, 0},
        {"oblique", {0, 0.1, 1}, {0.4, 0, -1}, true, std::sqrt(1.16), {0, 0, 1}, 0.9, 0.6},
        missCase("just outside an edge", {0.5000001, 0, 1}, {0, 0, -1}),
        missCase("lying in the plane", {-2, 0, 0}, {1, 0, 0}),
        missCase("parallel above the plane", {-2, 0, 1}, {1, 0, 0}),
        missCase("square behind the ray", {0, 0, 1}, {0, 0, 1}),
    };
    for (const RayCase& c : cases) {
        expectRayCase(square, c, true);
    }
}

TEST(Square, HitAtExactlyHitEpsilonIsRejected) {
    const Square square = makeSquare();
    Intersection isect;
    EXPECT_FALSE(square.intersectLocal(unitRay({0, 0, -HitEpsilon}, {0, 0, 1}), isect));
    ASSERT_TRUE(square.intersectLocal(unitRay({0, 0, -2 * HitEpsilon}, {0, 0, 1}), isect));
    EXPECT_EQ(isect.t, 2 * HitEpsilon);
}

TEST(Square, Bounds) {
    const Square square = makeSquare();
    EXPECT_TRUE(square.hasBoundingBox());
    EXPECT_EQ(square.computeLocalBounds(),
              BoundingBox({-0.5, -0.5, -0.00001}, {0.5, 0.5, 0.00001}));
}
