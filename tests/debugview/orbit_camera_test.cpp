#include "debugview/orbit_camera.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Drags from (x0, y0) to (x1, y1) in one step with the given mode.
void drag(OrbitCamera& orbit, DragMode mode, int x0, int y0, int x1, int y1) {
    orbit.beginDrag(mode, x0, y0);
    orbit.dragTo(x1, y1);
    orbit.endDrag();
}

float length(const Vec3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vec3f difference(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

TEST(OrbitCamera, StartsBehindTheOriginLookingDownZ) {
    OrbitCamera orbit;
    EXPECT_EQ(orbit.elevation, 0.2f);
    EXPECT_EQ(orbit.azimuth, 3.1415927f);
    EXPECT_EQ(orbit.dolly, -20.0f);
    EXPECT_EQ(orbit.dragMode, DragMode::None);
    EXPECT_FALSE(orbit.dirty);
    // 20 units from the target, raised by the elevation, on the +z side.
    EXPECT_NEAR(orbit.viewPoint.x, 0.0f, 1e-5f);
    EXPECT_NEAR(orbit.viewPoint.y, 20 * std::sin(0.2f), 1e-5f);
    EXPECT_NEAR(orbit.viewPoint.z, 20 * std::cos(0.2f), 1e-5f);
    EXPECT_NEAR(length(orbit.viewPoint), 20.0f, 1e-5f);
    EXPECT_EQ(orbit.upVector.y, 1.0f);
}

TEST(OrbitCamera, RotateDragTurnsOneNinetiethRadianPerPixel) {
    OrbitCamera orbit;
    drag(orbit, DragMode::Rotate, 100, 100, 190, 100);
    EXPECT_FLOAT_EQ(orbit.azimuth - 3.1415927f, 0.99999999f);
    EXPECT_EQ(orbit.elevation, 0.2f);
    EXPECT_TRUE(orbit.dirty);
    EXPECT_EQ(orbit.dragMode, DragMode::None);
    EXPECT_EQ(orbit.lastPointer.x, 190.0f);
    EXPECT_EQ(orbit.lastPointer.z, 0.0f);
}

TEST(OrbitCamera, ElevationBelowZeroWrapsOnce) {
    OrbitCamera orbit;
    // 90 pixels upward: 0.2 - 1.0 < 0, so 2 pi is added.
    drag(orbit, DragMode::Rotate, 50, 150, 50, 60);
    EXPECT_FLOAT_EQ(orbit.elevation, 0.2f - 0.99999999f + 6.2831855f);
    // Downward drags are not wrapped above 2 pi.
    drag(orbit, DragMode::Rotate, 50, 0, 50, 200);
    EXPECT_GT(orbit.elevation, 6.2831855f);
}

TEST(OrbitCamera, RightDragDolliesEightHundredthsPerPixel) {
    OrbitCamera orbit;
    drag(orbit, DragMode::Dolly, 10, 10, 60, 110);  // 100 pixels down, x ignored
    EXPECT_FLOAT_EQ(orbit.dolly, -28.0f);
    EXPECT_EQ(orbit.azimuth, 3.1415927f);
    orbit.updateView();
    EXPECT_NEAR(length(orbit.viewPoint), 28.0f, 1e-4f);
}

TEST(OrbitCamera, MiddleDragPansTheTargetInTheViewPlane) {
    OrbitCamera orbit;
    drag(orbit, DragMode::Pan, 0, 0, 30, 40);  // 50 pixels
    const Vec3f moved = orbit.target;
    EXPECT_NEAR(length(moved), 0.03f * 50, 1e-5f);
    // Right is perpendicular to the line of sight and to the up vector: along x here.
    EXPECT_NEAR(moved.x, 0.03f * 30, 1e-5f);
    orbit.updateView();
    const Vec3f back = difference(orbit.viewPoint, orbit.target);
    EXPECT_NEAR(moved.x * back.x + moved.y * back.y + moved.z * back.z, 0.0f, 1e-4f);
    // The whole view moves with the target: the eye keeps its offset.
    EXPECT_NEAR(length(back), 20.0f, 1e-4f);
}

TEST(OrbitCamera, DragWithoutAButtonChangesNothing) {
    OrbitCamera orbit;
    orbit.dragTo(500, 500);
    EXPECT_FALSE(orbit.dirty);
    EXPECT_EQ(orbit.azimuth, 3.1415927f);
    EXPECT_EQ(orbit.dolly, -20.0f);
    EXPECT_EQ(orbit.lastPointer.x, 500.0f);
}

TEST(OrbitCamera, UpVectorFlipsWhileTurnedOverTheTop) {
    struct Case {
        float elevation;
        float upY;
    } cases[] = {
        {0.2f, 1},  {1.5707964f, 1}, {1.6f, -1}, {3.1415927f, -1},
        {4.7f, -1}, {4.712389f, 1},  {6.0f, 1},  {7.9f, -1},  // 7.9 - 2 pi is about 1.62
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elevation);
        OrbitCamera orbit;
        orbit.elevation = c.elevation;
        orbit.updateView();
        EXPECT_EQ(orbit.upVector.x, 0.0f);
        EXPECT_EQ(orbit.upVector.y, c.upY);
        EXPECT_EQ(orbit.upVector.z, 0.0f);
    }
}

TEST(OrbitCamera, ViewPointIsTheOrbitTransformOfTheOrigin) {
    OrbitCamera orbit;
    orbit.target = {1, 2, 3};
    orbit.azimuth = 0.5f;
    orbit.elevation = 0.7f;
    orbit.dolly = -10;
    orbit.updateView();
    // Ry(a) Rx(e) (0, 0, d) = (sin a cos e d, -sin e d, cos a cos e d).
    const double a = 0.5, e = 0.7, d = -10;
    EXPECT_NEAR(orbit.viewPoint.x, 1 + std::sin(a) * std::cos(e) * d, 1e-5);
    EXPECT_NEAR(orbit.viewPoint.y, 2 - std::sin(e) * d, 1e-5);
    EXPECT_NEAR(orbit.viewPoint.z, 3 + std::cos(a) * std::cos(e) * d, 1e-5);
    EXPECT_FALSE(orbit.dirty);
}

}  // namespace
