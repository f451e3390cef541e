/*
 * Checks how a cone adjusts its radii and slope on construction, and which surface a ray then
 * meets: the side or one of the two end discs. The ray tables compare distance and normal for
 * capped, uncapped, widening and negative-height cones. Further tests fix the bounds, the shortest
 * distance a disc accepts, and that a hit leaves the surface coordinates as they were.
 */
#include "geometry/cone.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ray_case.h"

namespace {

Cone makeCone(double height = 1, double bottom = 1, double top = 0, bool capped = true) {
    return Cone(nullptr, std::make_unique<Material>(), height, bottom, top, capped);
}

}  // namespace

TEST(Cone, Construction) {
    struct Case {
        const char* name;
        double height, bottom, top;
        double bottomRadius, topRadius, slope, apexOffset;
    };
    // Radii lose their sign and are raised to at least 0.0001. The slope is (topRadius -
    // bottomRadius) / height, and one too close to 0 becomes +0.001, even if it was negative:
    // (0.9995 - 1) / 1 = -0.0005 does. That keeps apexOffset = bottomRadius / slope finite, here 1
    // / 0.001 = 1000.
    const Case cases[] = {
        {"defaults: pointed top", 1, 1, 0, 1, 0.0001, 0.0001 - 1, 0.0001 / (0.0001 - 1) - 1},
        {"widening", 2, 0.5, 1.5, 0.5, 1.5, 0.5, 1},
        {"narrowing", 1, -2, -1, 2, 1, -1, -2},
        {"tiny bottom radius raised", 1, 0.00005, 0.5, 0.0001, 0.5, (0.5 - 0.0001) / 1,
         0.0001 / (0.5 - 0.0001)},
        {"equal radii: slope raised", 2, 1, 1, 1, 1, 0.001, 1000},
        {"slightly narrowing: slope made positive", 1, 1, 0.9995, 1, 0.9995, 0.001, 1000},
        {"negative height", -1, 1, 0.5, 1, 0.5, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cone cone = makeCone(c.height, c.bottom, c.top, false);
        EXPECT_EQ(cone.height, c.height);
        EXPECT_FALSE(cone.capped);
        EXPECT_DOUBLE_EQ(cone.bottomRadius, c.bottomRadius);
        EXPECT_DOUBLE_EQ(cone.topRadius, c.topRadius);
        EXPECT_DOUBLE_EQ(cone.slope, c.slope);
        EXPECT_EQ(cone.slopeSquared, cone.slope * cone.slope);
        EXPECT_DOUBLE_EQ(cone.apexOffset, c.apexOffset);
    }
}

// The box is as wide as the larger radius on both axes, whichever end has it. With height -2 the
// cone hangs below its base, so z runs from -2 to 0 and the corners stay in order.
TEST(Cone, Bounds) {
    EXPECT_TRUE(makeCone().hasBoundingBox());
    EXPECT_EQ(makeCone().computeLocalBounds(), BoundingBox({-1, -1, 0}, {1, 1, 1}));
    EXPECT_EQ(makeCone(3, 0.5, 2).computeLocalBounds(), BoundingBox({-2, -2, 0}, {2, 2, 3}));
    EXPECT_EQ(makeCone(-2, 1, 0.5).computeLocalBounds(), BoundingBox({-1, -1, -2}, {1, 1, 0}));
}

TEST(Cone, DefaultConeRayCases) {
    // In the first case the side is met at 5 - 0.50005 = 4.49995. The tip can be hit at all
    // because a top radius of 0 is raised to 0.0001, and x = 0.00005 lies within that disc.
    const Cone cone = makeCone();
    // Side radius at z = 0.5 is 1 - 0.9999 * 0.5; the outward side normal is (0, -1, 0.9999).
    const RayCase cases[] = {
        {"side", {0, -5, 0.5}, {0, 1, 0}, true, 4.49995, normalize({0, -1, 0.9999})},
        {"bottom disc before the side", {0.2, 0, -5}, {0, 0, 1}, true, 5, {0, 0, -1}},
        {"from inside out of the bottom", {0.2, 0, 0.5}, {0, 0, -1}, true, 0.5, {0, 0, -1}},
        {"tiny disc at the tip", {0.00005, 0, 5}, {0, 0, -1}, true, 4, {0, 0, 1}},
        missCase("beside the cone", {0, -5, 1.5}, {0, 1, 0}),
        missCase("cone behind the ray", {0.2, 0, -5}, {0, 0, -1}),
    };
    for (const RayCase& c : cases) {
        expectRayCase(cone, c, false, 1e-9);
    }
}

TEST(Cone, OtherShapes) {
    const double s5 = std::sqrt(5.0);
    // Each case carries its own cone, and the ray's own name stays empty because the outer name is
    // traced. Disc normals are fixed, -z for the bottom and +z for the top, whatever the sign of
    // the height. With a negative height they therefore point into the body, along the ray that
    // comes from outside.
    struct Case {
        const char* name;
        Cone cone;
        RayCase ray;
    };
    // Radius 0.75 at z = 0.5; the side's gradient there is (1.5, 0, 0.75).
    Case cases[] = {
        {"equal radii: top disc",
         makeCone(2, 1, 1),
         {"", {0.5, 0, 5}, {0, 0, -1}, true, 3, {0, 0, 1}}},
        {"capped: side normal from inside is outward",
         makeCone(1, 1, 0.5),
         {"", {0, 0, 0.5}, {1, 0, 0}, true, 0.75, {2 / s5, 0, 1 / s5}}},
        {"uncapped: side normal from inside faces the ray",
         makeCone(1, 1, 0.5, false),
         {"", {0, 0, 0.5}, {1, 0, 0}, true, 0.75, {-2 / s5, 0, -1 / s5}}},
        {"uncapped: no discs", makeCone(1, 1, 0.5, false), missCase("", {0.2, 0, -5}, {0, 0, 1})},
        {"negative height: bottom disc only",
         makeCone(-1, 1, 0.5),
         {"", {0.1, 0, 5}, {0, 0, -1}, true, 5, {0, 0, -1}}},
        {"negative height: top disc below",
         makeCone(-1, 1, 0.5),
         {"", {0.1, 0, -5}, {0, 0, 1}, true, 4, {0, 0, 1}}},
        {"negative height: no side", makeCone(-1, 1, 0.5), missCase("", {0, -5, -0.5}, {0, 1, 0})},
        // Slope 1: a direction at 45 degrees runs along a generator line. The side is not
        // tried, but the bottom disc it crosses at (-0.5, 0, 0) is hit.
        {"parallel to a generator: bottom disc",
         makeCone(1, 1, 2),
         {"", {-3.5, 0, -3}, normalize({1, 0, 1}), true, 3 * std::sqrt(2.0), {0, 0, -1}}},
        // Down the axis the side's discriminant is 0 up to rounding; the discs still count.
        {"down the axis: tip disc",
         makeCone(1, 1, 0),
         {"", {0, 0, 5}, {0, 0, -1}, true, 4, {0, 0, 1}}},
        {"up the axis: bottom disc",
         makeCone(1, 1, 0),
         {"", {0, 0, -5}, {0, 0, 1}, true, 5, {0, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRayCase(c.cone, c.ray, false, 1e-9);
    }
}

// Unlike the cylinder's discs, the cone's accept only distances beyond HitEpsilon.
TEST(Cone, DiscAtExactlyHitEpsilonIsRejected) {
    const Cone cone = makeCone();
    Intersection isect;
    // The bottom disc is passed over; the ray goes on to the side where its radius is 0.1.
    ASSERT_TRUE(cone.intersectLocal(unitRay({0.1, 0, -HitEpsilon}, {0, 0, 1}), isect));
    // The side narrows to radius 0.1 at z = (1 - 0.1) / 0.9999, and the ray starts HitEpsilon
    // below z = 0, which adds that much to the distance. The positive normal.z then tells the side
    // from the bottom disc, whose normal is -z.
    EXPECT_NEAR(isect.t, 0.9 / 0.9999 + HitEpsilon, 1e-9);
    EXPECT_GT(isect.normal.z, 0);

    ASSERT_TRUE(cone.intersectLocal(unitRay({0.1, 0, -2 * HitEpsilon}, {0, 0, 1}), isect));
    EXPECT_EQ(isect.t, 2 * HitEpsilon);
    EXPECT_EQ(isect.normal, Vec3(0, 0, -1));
}

TEST(Cone, LeavesSurfaceCoordinatesAlone) {
    const Cone cone = makeCone();
    // One ray meets the side and the other the bottom disc, so both ways of recording a hit are
    // checked for overwriting u and v.
    for (const Ray& ray : {unitRay({0, -5, 0.5}, {0, 1, 0}), unitRay({0.2, 0, -5}, {0, 0, 1})}) {
        const Intersection isect = hitWithPresetUv(cone, ray);
        EXPECT_EQ(isect.u, 0.25);
        EXPECT_EQ(isect.v, 0.75);
    }
}
