/*
 * Fires rays at a cube of side 1 centred on the origin and compares the distance, outward normal
 * and surface coordinates with expected values. A table covers faces, edges, corners and misses;
 * the other tests pin down the nearest distance that still counts as a hit, and the bounds.
 */
#include "geometry/box.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ray_case.h"

namespace {

Box makeBox() { return Box(nullptr, std::make_unique<Material>()); }

}  // namespace

TEST(Box, RayCases) {
    const Box box = makeBox();
    const double s2 = std::sqrt(2.0), s3 = std::sqrt(3.0);
    // Distances are true lengths: going 4.5 in both x and y gives 4.5 * sqrt(2). The coordinate u
    // is mirrored on the negative faces: at x = 0.1 the -y face has u = 0.5 - 0.1 = 0.4 and the +y
    // face 0.5 + 0.1 = 0.6, while z = 0.2 gives v = 0.7 on both.
    const RayCase cases[] = {
        {"-z face from outside", {0, 0, -5}, {0, 0, 1}, true, 4.5, {0, 0, -1}, 0.5, 0.5},
        {"from the centre: outward normal", {0, 0, 0}, {1, 0, 0}, true, 0.5, {1, 0, 0}, 0.5, 0.5},
        {"edge of faces 0 and 1: face 0 wins",
         {-5, -5, 0},
         {1, 1, 0},
         true,
         4.5 * s2,
         {-1, 0, 0},
         1,
         0.5},
        {"corner of faces 0, 1, 2: face 0 wins",
         {-5, -5, -5},
         {1, 1, 1},
         true,
         4.5 * s3,
         {-1, 0, 0},
         1,
         0},
        {"grazing the +x face: -z face edge",
         {0.5, 0, -3},
         {0, 0, 1},
         true,
         2.5,
         {0, 0, -1},
         0,
         0.5},
        {"along +x: only the x faces are tested",
         {-3, 0.2, 0.1},
         {1, 0, 0},
         true,
         2.5,
         {-1, 0, 0},
         0.3,
         0.6},
        {"-y face", {0.1, -3, 0.2}, {0, 1, 0}, true, 2.5, {0, -1, 0}, 0.4, 0.7},
        {"+y face", {0.1, 3, 0.2}, {0, -1, 0}, true, 2.5, {0, 1, 0}, 0.6, 0.7},
        {"+z face corner", {0.5, 0.5, 3}, {0, 0, -1}, true, 2.5, {0, 0, 1}, 1, 1},
        {"-z face corner", {0.5, 0.5, -3}, {0, 0, 1}, true, 2.5, {0, 0, -1}, 0, 1},
        missCase("beside the box", {0.6, 0, -5}, {0, 0, 1}),
        missCase("box behind the ray", {0, 0, 5}, {0, 0, 1}),
    };
    for (const RayCase& c : cases) {
        expectRayCase(box, c, true);
    }
}

// Directions found so that (0.5 - origin.x) / direction.x is exactly HitEpsilon, and one step
// of direction.x further, where it falls just below.
TEST(Box, FaceAtExactlyHitEpsilonIsAccepted) {
    const Box box = makeBox();
    const Vec3 origin(0x1.fffde7210be94p-2, 0, 0);
    const Vec3 atEpsilon(0x1.999999999b5bfp-1, 0x1.3333333330dacp-1, 0);
    const Vec3 closer(0x1.999999999b5c1p-1, 0x1.3333333330dacp-1, 0);
    // The gap to the face is about 8e-6, and dividing by a direction.x of about 0.8 gives about
    // 1e-5. These checks stop the test if HitEpsilon changes, because the constants would then no
    // longer sit on the boundary.
    ASSERT_EQ((0.5 - origin.x) / atEpsilon.x, HitEpsilon);
    ASSERT_LT((0.5 - origin.x) / closer.x, HitEpsilon);

    Intersection isect;
    ASSERT_TRUE(box.intersectLocal(Ray(origin, atEpsilon, RayKind::Visibility), isect));
    EXPECT_EQ(isect.t, HitEpsilon);
    EXPECT_EQ(isect.normal, Vec3(1, 0, 0));

    // The +x face is skipped, and the ray leaves through it unseen.
    EXPECT_FALSE(box.intersectLocal(Ray(origin, closer, RayKind::Visibility), isect));
}

TEST(Box, Bounds) {
    const Box box = makeBox();
    EXPECT_TRUE(box.hasBoundingBox());
    EXPECT_EQ(box.computeLocalBounds(), BoundingBox({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}));
}
