/*
 * Pins down clipping, overlap, merging and transforming of boxes against a shared unit cube, with
 * HitEpsilon as the tolerance both for a ray's exit and for a gap between boxes.
 */
#include "math/bounding_box.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

const BoundingBox unitBox(Vec3(0, 0, 0), Vec3(1, 1, 1));

}  // namespace

TEST(ClipRay, Cases) {
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        double tMin, tMax;
    };
    // tMin is not clamped: from x = 0.5 inside the box the entry lies behind the origin, at -0.5.
    // The epsilon case leaves the box at t = HitEpsilon / 2, too near to count. The diagonal ray
    // is still at y = 1.5 when it reaches x = 1, so it passes above the box.
    const Case cases[] = {
        {"from outside", Ray({-1, 0.5, 0.5}, {1, 0, 0}, RayKind::Visibility), true, 1, 2},
        {"origin inside", Ray({0.5, 0.5, 0.5}, {1, 0, 0}, RayKind::Visibility), true, -0.5, 0.5},
        {"parallel on face", Ray({-1, 1, 0.5}, {1, 0, 0}, RayKind::Visibility), true, 1, 2},
        {"parallel outside", Ray({-1, 1.5, 0.5}, {1, 0, 0}, RayKind::Visibility), false, 0, 0},
        {"behind", Ray({2, 0.5, 0.5}, {1, 0, 0}, RayKind::Visibility), false, 0, 0},
        {"exit just below epsilon",
         Ray({1 - HitEpsilon / 2, 0.5, 0.5}, {1, 0, 0}, RayKind::Visibility), false, 0, 0},
        {"diagonal miss", Ray({-1, 3.5, 0.5}, {1, -1, 0}, RayKind::Visibility), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipResult r = clipRay(unitBox, c.ray);
        EXPECT_EQ(r.hit, c.hit);
        if (c.hit) {
            EXPECT_DOUBLE_EQ(r.tMin, c.tMin);
            EXPECT_DOUBLE_EQ(r.tMax, c.tMax);
        }
    }
}

TEST(BoundingBox, OverlapToleranceIsHitEpsilon) {
    const BoundingBox nearBox(Vec3(1 + HitEpsilon / 2, 0, 0), Vec3(2, 1, 1));
    const BoundingBox farBox(Vec3(1 + 2 * HitEpsilon, 0, 0), Vec3(2, 1, 1));
    const BoundingBox touching(Vec3(1, 0, 0), Vec3(2, 1, 1));
    EXPECT_TRUE(overlaps(unitBox, nearBox));
    EXPECT_TRUE(overlaps(nearBox, unitBox));
    EXPECT_TRUE(overlaps(unitBox, touching));
    EXPECT_FALSE(overlaps(unitBox, farBox));
    EXPECT_FALSE(overlaps(farBox, unitBox));
}

TEST(BoundingBox, MergeAndTransform) {
    BoundingBox m = merge(unitBox, BoundingBox(Vec3(-1, 2, 0), Vec3(0, 3, 0.5)));
    EXPECT_EQ(m, BoundingBox(Vec3(-1, 0, 0), Vec3(1, 3, 1)));

    // Scaling acts first: y turns from 0..1 into -1..0, so the corners must be sorted again; x
    // becomes 0..2, then 1..3.
    BoundingBox t = transformBox(translation(1, 0, 0) * scaling(2, -1, 1), unitBox);
    EXPECT_EQ(t, BoundingBox(Vec3(1, -1, 0), Vec3(3, 0, 1)));
}
