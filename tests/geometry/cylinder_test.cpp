/*
 * Checks ray hits on a cylinder of radius 1 around the z axis, from z = 0 to z = 1, with and
 * without its end discs. The tables run through expectRayCase, which normalises the direction, so
 * an expected t is a distance. A capped cylinder keeps outward normals even for rays starting
 * inside, while an open one turns the wall's normal toward the ray.
 */
#include "geometry/cylinder.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ray_case.h"

namespace {

Cylinder makeCylinder(bool capped = true) {
    return Cylinder(nullptr, std::make_unique<Material>(), capped);
}

}  // namespace

TEST(Cylinder, CappedRayCases) {
    const Cylinder cylinder = makeCylinder();
    const double s2 = std::sqrt(2.0);
    // From (-2, 0, -0.5) along (1, 0, 1), the wall x = -1 is reached at z = 0.5 after sqrt(2),
    // before the top disc's plane at 1.5 * sqrt(2).
    const RayCase cases[] = {
        {"along the axis onto the top disc", {0, 0, 5}, {0, 0, -1}, true, 4, {0, 0, 1}},
        {"up onto the bottom disc", {0.5, 0, -2}, {0, 0, 1}, true, 2, {0, 0, -1}},
        {"side from outside", {0, -5, 0.5}, {0, 1, 0}, true, 4, {0, -1, 0}},
        {"from the centre out of the side", {0, 0, 0.5}, {1, 0, 0}, true, 1, {1, 0, 0}},
        {"from the centre out of the top", {0, 0, 0.5}, {0, 0, 1}, true, 0.5, {0, 0, 1}},
        {"from the centre out of the bottom", {0, 0, 0.5}, {0, 0, -1}, true, 0.5, {0, 0, -1}},
        {"side nearer than the top disc", {-2, 0, -0.5}, {1, 0, 1}, true, s2, {-1, 0, 0}},
        {"top disc nearer than the wall", {0, 0, 1.5}, {1, 0, -1}, true, 0.5 * s2, {0, 0, 1}},
        missCase("beside the cylinder", {1.5, 0, -5}, {0, 0, 1}),
        missCase("above the cylinder", {0, -5, 1.5}, {0, 1, 0}),
        missCase("cylinder behind the ray", {0, 0, 5}, {0, 0, 1}),
    };
    for (const RayCase& c : cases) {
        expectRayCase(cylinder, c, false);
    }
}

TEST(Cylinder, UncappedRayCases) {
    const Cylinder cylinder = makeCylinder(false);
    const double s2 = std::sqrt(2.0);
    // From (0, 0, 1.5) the ray passes z = 1 at x = 0.5, where a disc would stop it, and meets the
    // wall at z = 0.5.
    const RayCase cases[] = {
        missCase("along the axis through the open ends", {0, 0, 5}, {0, 0, -1}),
        {"side from outside keeps its normal", {0, -5, 0.5}, {0, 1, 0}, true, 4, {0, -1, 0}},
        {"wall from inside faces the ray", {0, 0, 0.5}, {1, 0, 0}, true, 1, {-1, 0, 0}},
        {"in through the open top onto the wall", {0, 0, 1.5}, {1, 0, -1}, true, s2, {-1, 0, 0}},
    };
    for (const RayCase& c : cases) {
        expectRayCase(cylinder, c, false);
    }
}

// Discs accept a distance of exactly HitEpsilon.
TEST(Cylinder, DiscAtExactlyHitEpsilonIsAccepted) {
    const Cylinder cylinder = makeCylinder();
    Intersection isect;
    ASSERT_TRUE(cylinder.intersectLocal(unitRay({0, 0, -HitEpsilon}, {0, 0, 1}), isect));
    EXPECT_EQ(isect.t, HitEpsilon);
    EXPECT_EQ(isect.normal, Vec3(0, 0, -1));
}

TEST(Cylinder, LeavesSurfaceCoordinatesAlone) {
    const Cylinder cylinder = makeCylinder();
    // One ray hits the wall and the other the top disc, so both kinds of hit are covered.
    for (const Ray& ray : {unitRay({0, -5, 0.5}, {0, 1, 0}), unitRay({0, 0, 5}, {0, 0, -1})}) {
        const Intersection isect = hitWithPresetUv(cylinder, ray);
        EXPECT_EQ(isect.u, 0.25);
        EXPECT_EQ(isect.v, 0.75);
    }
}

TEST(Cylinder, Bounds) {
    const Cylinder cylinder = makeCylinder();
    EXPECT_TRUE(cylinder.capped);
    EXPECT_TRUE(cylinder.hasBoundingBox());
    EXPECT_EQ(cylinder.computeLocalBounds(), BoundingBox({-1, -1, 0}, {1, 1, 1}));
}
