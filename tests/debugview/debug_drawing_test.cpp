// The parts of the debugging view's drawing that are plain arithmetic.
#include <set>

#include <gtest/gtest.h>

#include "debugview/bitmap_font.h"
#include "debugview/debug_frame.h"
#include "debugview/light_drawing.h"
#include "debugview/view_settings.h"
#include "tests/support/test_support.h"
#include "scene/scene.h"

namespace {

Vec3 apply(const Mat4& m, const Vec3& v) { return transformPoint(m, v); }

TEST(DebugViewSettings, StartsAsTheMenuIsMarked) {
    DebugViewSettings view;
    EXPECT_EQ(view.shading, ShadingMode::Normal);
    EXPECT_EQ(view.quality, 1);  // Medium, as marked in the menu
    EXPECT_EQ(view.defaultLighting, 1);
    EXPECT_TRUE(view.imageStale);
    for (bool flag : {view.useSceneMaterials, view.showGeometry, view.showLights, view.showCamera,
                      view.showAxes, view.showNormals, view.showVisibility, view.showReflection,
                      view.showRefraction, view.showShadow}) {
        EXPECT_TRUE(flag);
    }
}

TEST(DebugViewSettings, TessellationCountPerQuality) {
    EXPECT_EQ(tessellationCount(0), 32);
    EXPECT_EQ(tessellationCount(1), 20);
    EXPECT_EQ(tessellationCount(2), 12);
    EXPECT_EQ(tessellationCount(3), 8);
}

TEST(AlignmentMatrix, PutsTheCameraFrameOnTheAxes) {
    Camera camera;
    expectNear(alignmentMatrix(camera),
               fromRows({-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}));

    // A camera looking down from above with a wide image: its right goes to -x, its up to +y
    // and its backward direction to +z, whatever their lengths.
    camera.setAspectRatio(2);
    ASSERT_TRUE(camera.aimAt({0, 0, 0}, {0, 5, 0}));
    const Mat4 align = alignmentMatrix(camera);
    expectNear(apply(align, normalize(camera.u)), {-1, 0, 0});
    expectNear(apply(align, normalize(camera.v)), {0, 1, 0});
    expectNear(apply(align, -normalize(camera.look)), {0, 0, 1});
}

TEST(SceneExtent, LargestComponentOfBoundsAndCamera) {
    Scene scene;
    scene.sceneBounds = {{-2, -30, -1}, {4, 1, 3}};
    scene.camera.setEye({1, 2, 8});
    EXPECT_EQ(sceneExtent(scene), 8);  // the eye's z; eye + look has z = 7
    scene.camera.setEye({0, 0, 0});
    EXPECT_EQ(sceneExtent(scene), 4);  // the box's max x; negative corners never win
}

TEST(DirectionalMarkerFrame, RunsAlongTheLight) {
    // Straight down: t x X and t x Z are equally long, and the first stays.
    MarkerFrame frame = directionalMarkerFrame({0, -5, 0});
    expectNear(frame.t, {0, -1, 0});
    expectNear(frame.u, {0, 0, 1});
    expectNear(frame.w, {-1, 0, 0});

    frame = directionalMarkerFrame({1, -1, -1});
    EXPECT_NEAR(dot(frame.t, frame.u), 0, 1e-12);
    EXPECT_NEAR(dot(frame.t, frame.w), 0, 1e-12);
    EXPECT_NEAR(dot(frame.u, frame.w), 0, 1e-12);
    EXPECT_NEAR(frame.u.length(), 1, 1e-12);
    expectNear(cross(frame.t, frame.u), frame.w);
}

TEST(BitmapFont, SpaceAndCapitalsOnly) {
    ASSERT_NE(glyphFor(' '), nullptr);
    EXPECT_EQ(*glyphFor(' '), Glyph{});
    for (int code : std::initializer_list<int>{'a', 'z', '1', '@', '[', '\n', 200}) {
        EXPECT_EQ(glyphFor(static_cast<unsigned char>(code)), nullptr) << code;
    }
    std::set<Glyph> distinct;
    for (unsigned char code = 'A'; code <= 'Z'; ++code) {
        SCOPED_TRACE(code);
        const Glyph* glyph = glyphFor(code);
        ASSERT_NE(glyph, nullptr);
        // The two lowest rows stay blank; the letter itself is not empty.
        EXPECT_EQ((*glyph)[0], 0);
        EXPECT_EQ((*glyph)[1], 0);
        EXPECT_NE(*glyph, Glyph{});
        distinct.insert(*glyph);
    }
    EXPECT_EQ(distinct.size(), 26u);
}

TEST(BitmapFont, RowsAreBottomFirstWithTheLeftmostPixelHighest) {
    // 'L': a vertical bar on the left, closed by a full bottom row.
    const Glyph& l = *glyphFor('L');
    EXPECT_EQ(l[2], 0xFE);   // bottom row of the letter: seven pixels
    EXPECT_EQ(l[11], 0xC0);  // top row: the two leftmost pixels
    EXPECT_EQ(l[12], 0);     // blank row above
}

}  // namespace
