#include "scene/camera.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

Vec3 directionAt(const Camera& camera, double x, double y) {
    Ray ray;
    ray.kind = RayKind::Shadow;
    camera.primaryRay(x, y, ray);
    EXPECT_EQ(ray.kind, RayKind::Shadow);  // left as the caller set it
    EXPECT_EQ(ray.origin, camera.eye);
    return ray.direction;
}

}  // namespace

TEST(Camera, DefaultRays) {
    Camera camera;
    expectNear(directionAt(camera, 0.5, 0.5), Vec3(0, 0, -1));
    expectNear(directionAt(camera, 1, 1), normalize(Vec3(0.5, 0.5, -1)));
    expectNear(directionAt(camera, 0, 0), normalize(Vec3(-0.5, -0.5, -1)));
}

TEST(Camera, FieldOfViewAndAspect) {
    Camera camera;
    camera.setFieldOfView(90);
    EXPECT_NEAR(camera.normalizedHeight, 2.0, 1e-12);
    expectNear(directionAt(camera, 1, 1), normalize(Vec3(1, 1, -1)));

    camera.setAspectRatio(2);
    expectNear(camera.u, Vec3(4, 0, 0));
    expectNear(camera.v, Vec3(0, 2, 0));
}

TEST(Camera, ViewDirectionIsNotNormalised) {
    Camera camera;
    camera.setViewDirection(Vec3(0, 0, -2), Vec3(0, 1, 0));
    EXPECT_EQ(camera.look, Vec3(0, 0, -2));
    EXPECT_EQ(camera.u, Vec3(2, 0, 0));
    EXPECT_EQ(camera.v, Vec3(0, 1, 0));
}

TEST(Camera, QuaternionOrientation) {
    Camera camera;
    // A half turn about y: the camera looks along +z, its right is -x.
    camera.setQuaternion(0, 1, 0, 0);
    expectNear(camera.look, Vec3(0, 0, 1));
    expectNear(camera.u, Vec3(-1, 0, 0));
    expectNear(camera.v, Vec3(0, 1, 0));
}

TEST(Camera, AimAt) {
    Camera camera;
    camera.setEye(Vec3(3, 3, 3));
    EXPECT_EQ(camera.look, Vec3(0, 0, -1));  // setEye changes nothing else

    Camera before = camera;
    EXPECT_FALSE(camera.aimAt(Vec3(1, 2, 3), Vec3(1, 2, 3)));
    EXPECT_EQ(camera.orientation, before.orientation);
    EXPECT_EQ(camera.look, before.look);

    // Straight down: the image's up direction becomes world +x.
    ASSERT_TRUE(camera.aimAt(Vec3(0, 0, 0), Vec3(0, 5, 0)));
    expectNear(camera.look, Vec3(0, -1, 0));
    expectNear(camera.v, Vec3(1, 0, 0));

    // A level view keeps world +y up.
    ASSERT_TRUE(camera.aimAt(Vec3(5, 0, 0), Vec3(0, 0, 0)));
    expectNear(camera.look, Vec3(1, 0, 0));
    expectNear(camera.v, Vec3(0, 1, 0));
    expectNear(camera.u, Vec3(0, 0, 1));
}

TEST(Camera, FieldOfViewDegreesGiveTheHeightBack) {
    Camera camera;
    // The default height 1 has no degrees given: those reported make it exactly.
    const double degrees = camera.fieldOfViewDegrees();
    EXPECT_NEAR(degrees, 53.13010235415598, 1e-9);
    Camera again;
    again.setFieldOfView(degrees);
    EXPECT_EQ(again.normalizedHeight, 1.0);
    // Given degrees are reported as given.
    camera.setFieldOfView(30);
    EXPECT_EQ(camera.fieldOfViewDegrees(), 30.0);
}
