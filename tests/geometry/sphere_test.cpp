/*
 * Checks ray hits on the unit sphere at the origin, whose normal at a hit equals the hit point.
 * The table covers the choice between the two roots: the near one is taken unless it is behind or
 * at the origin, then the far one. A separate test pins the limit below which the far root is
 * refused too.
 */
#include "geometry/sphere.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ray_case.h"

namespace {

Sphere makeSphere() { return Sphere(nullptr, std::make_unique<Material>()); }

}  // namespace

TEST(Sphere, RayCases) {
    const Sphere sphere = makeSphere();
    // In the oblique case y = 0.6 puts the surface at z = -0.8, so t is 5 - 0.8 = 4.2.
    const RayCase cases[] = {
        {"from outside", {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}},
        {"oblique", {0, 0.6, -5}, {0, 0, 1}, true, 4.2, {0, 0.6, -0.8}},
        {"from the centre, near root rejected", {0, 0, 0}, {1, 0, 0}, true, 1, {1, 0, 0}},
        {"from the surface inward: far side", {0, 0, -1}, {0, 0, 1}, true, 2, {0, 0, 1}},
        {"tangent ray", {1, 0, -5}, {0, 0, 1}, true, 5, {1, 0, 0}},
        missCase("beside the sphere", {1.5, 0, -5}, {0, 0, 1}),
        missCase("sphere behind the ray", {0, 0, 5}, {0, 0, 1}),
        missCase("leaving from the surface outward", {0, 0, 1}, {0, 0, 1}),
    };
    for (const RayCase& c : cases) {
        expectRayCase(sphere, c, false);
    }
}

// The origin lies exactly on the surface (in double arithmetic), so t_near = 0 and the far
// root is the chord's length: 2 * |z|.
TEST(Sphere, FarRootAtExactlyHitEpsilonIsRejected) {
    const Sphere sphere = makeSphere();
    for (const double z : {-HitEpsilon / 2, -HitEpsilon}) {
        const double x = std::sqrt(1.0 - z * z);
        // Rounding could move the origin off the surface, which would shift both roots and make
        // the exact comparisons below meaningless.
        ASSERT_EQ(x * x + z * z, 1.0);
        Intersection isect;
        const bool hit = sphere.intersectLocal(Ray({x, 0, z}, {0, 0, 1}, RayKind::Shadow), isect);
        if (z == -HitEpsilon / 2) {
            EXPECT_FALSE(hit) << "chord of exactly HitEpsilon";
        } else {
            ASSERT_TRUE(hit);
            EXPECT_EQ(isect.t, 2 * HitEpsilon);
            // The looser tolerance allows for x being slightly under 1.
            EXPECT_NEAR(isect.normal.x, 1.0, 1e-9);
        }
    }
}

TEST(Sphere, LeavesSurfaceCoordinatesAlone) {
    const Sphere sphere = makeSphere();
    const Intersection isect = hitWithPresetUv(sphere, unitRay({0, 0, -5}, {0, 0, 1}));
    EXPECT_EQ(isect.u, 0.25);
    EXPECT_EQ(isect.v, 0.75);
}

TEST(Sphere, Bounds) {
    const Sphere sphere = makeSphere();
    EXPECT_TRUE(sphere.hasBoundingBox());
    EXPECT_EQ(sphere.computeLocalBounds(), BoundingBox({-1, -1, -1}, {1, 1, 1}));
}
