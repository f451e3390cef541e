// File head, top-level statements, camera and lights.
#include <functional>

#include <gtest/gtest.h>

#include "parse_helpers.h"
#include "support/test_support.h"
#include "scene/light.h"

namespace {

// The height and aspect ratio must match exactly, the orientation and vectors only within
// expectNear. Exact equality can hold because the tests build the expected camera from the same
// numbers and setters that the block should lead to.
void expectSameCamera(const Camera& actual, const Camera& expected) {
    expectNear(actual.orientation, expected.orientation);
    EXPECT_EQ(actual.normalizedHeight, expected.normalizedHeight);
    EXPECT_EQ(actual.aspectRatio, expected.aspectRatio);
    expectNear(actual.eye, expected.eye);
    expectNear(actual.look, expected.look);
    expectNear(actual.u, expected.u);
    expectNear(actual.v, expected.v);
}

// The header line alone is a complete scene, so the camera has to equal a default-constructed one.
TEST(ParseScene, MagicWordAndVersionAloneGiveAnEmptyScene) {
    auto scene = parseText("QOV-raytracer 1.0");
    EXPECT_TRUE(scene->objects.empty());
    EXPECT_TRUE(scene->lights.empty());
    EXPECT_EQ(scene->ambient, Vec3(0, 0, 0));
    expectSameCamera(scene->camera, Camera());
}

TEST(ParseScene, VersionsUpToOnePointOneAreAccepted) {
    // 1.1 is the upper bound itself and 1.09999 lies just under it; 0 and -3 show that no lower
    // bound applies.
    for (const char* version : {"1.1", "1", "0", "-3", "1.09999"}) {
        EXPECT_NO_THROW(parseText(std::string("QOV-raytracer ") + version)) << version;
    }
}

TEST(ParseScene, StraySemicolonsAndCommentsBetweenStatementsAreIgnored) {
    // Semicolons stand before, between and after the two objects. The line comment ends at the
    // newline, so the box after it still counts and the total is 2.
    auto scene = parseBody(";; sphere { } ; // note\n /* x */ box { };");
    EXPECT_EQ(scene->objects.size(), 2u);
}

TEST(ParseCamera, AttributesApplyThroughTheSetters) {
    // The scene language spells the keyword "quaternian"; the setter it leads to is setQuaternion.
    auto scene = parseBody(
        "camera { position = (1, 2, 3); fov = 90; aspectratio = 2; "
        "quaternian = (0, 0.7071067811865476, 0, 0.7071067811865476) }");
    Camera expected;
    expected.setEye({1, 2, 3});
    expected.setFieldOfView(90);
    expected.setAspectRatio(2);
    expected.setQuaternion(0, 0.7071067811865476, 0, 0.7071067811865476);
    expectSameCamera(scene->camera, expected);
}

TEST(ParseCamera, ViewdirAndUpdirAreUsedAsWritten) {
    // Neither is normalised: the view length narrows the vertical field only.
    auto scene = parseBody("camera { viewdir = (0, 0, -2); updir = (0, 1, 0) }");
    Camera expected;
    expected.setViewDirection({0, 0, -2}, {0, 1, 0});
    expectSameCamera(scene->camera, expected);
    // Both cameras above went through setViewDirection, so comparing them would not notice a
    // setter that normalises. This fixed value does: the length of 2 must survive.
    expectNear(scene->camera.look, {0, 0, -2});
}

TEST(ParseCamera, ViewsCloseToTheRefusedOnesAreUsedAsWritten) {
    // A slant of a millionth of a radian, and the ends of the fov and aspectratio ranges.
    const struct {
        const char* block;
        // Makes the setter calls the block should lead to, with the same numbers, so that extreme
        // values are compared without working out their results by hand.
        std::function<void(Camera&)> set;
    } cases[] = {
        {"camera { viewdir = (0, 1, -0.000001); updir = (0, 1, 0) }",
         [](Camera& c) {
             c.setViewDirection({0, 1, -0.000001}, {0, 1, 0});
         }},
        {"camera { viewdir = (0, 0, -1); updir = (0, 1e-300, 0) }",
         [](Camera& c) {
             c.setViewDirection({0, 0, -1}, {0, 1e-300, 0});
         }},
        {"camera { fov = 179.999 aspectratio = 1e-300 }",
         [](Camera& c) {
             c.setFieldOfView(179.999);
             c.setAspectRatio(1e-300);
         }},
        {"camera { fov = 1e-300 }", [](Camera& c) { c.setFieldOfView(1e-300); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        // A fresh camera for each case keeps one case's settings out of the next.
        Camera expected;
        c.set(expected);
        expectSameCamera(parseBody(c.block)->camera, expected);
    }
}

TEST(ParseCamera, ViewdirOverridesAQuaternionOfTheSameBlock) {
    auto scene = parseBody(
        "camera { viewdir = (1, 0, 0) updir = (0, 1, 0) quaternian = (0.3, 0.2, 0.1, 1) }");
    Camera expected;
    // The quaternion is written last in the block but applied first here, so the view direction
    // wins whatever the order in the text.
    expected.setQuaternion(0.3, 0.2, 0.1, 1);
    expected.setViewDirection({1, 0, 0}, {0, 1, 0});
    expectSameCamera(scene->camera, expected);
}

TEST(ParseCamera, LookAtAimsFromThePositionAndUpdirThenReplacesTheUpVector) {
    // look_at is written before position, yet the aim starts from (0, 5, 0): the block's position
    // has to be in place before the aim is worked out.
    auto scene = parseBody("camera { look_at = (0, 0, 0); position = (0, 5, 0); }");
    Camera expected;
    expected.setEye({0, 5, 0});
    expected.aimAt({0, 0, 0}, {0, 5, 0});
    expectSameCamera(scene->camera, expected);

    scene = parseBody("camera { position = (3, 0, 4) look_at = (0, 0, 0) updir = (0, 0, 1) }");
    expected = Camera();
    expected.setEye({3, 0, 4});
    expected.aimAt({0, 0, 0}, {3, 0, 4});
    // With updir given, the aim comes first and its look vector is then passed back in with the
    // new up vector. The order matters, because expected.look is only right after aimAt.
    expected.setViewDirection(expected.look, {0, 0, 1});
    expectSameCamera(scene->camera, expected);
}

TEST(ParseCamera, LookAtWithoutPositionAimsFromTheCurrentEye) {
    // The eye comes from an earlier camera block; every block works on the one camera.
    auto scene = parseBody(
        "camera { position = (0, 0, 10) fov = 30 }\n"
        "camera { look_at = (10, 0, 10) }");
    Camera expected;
    expected.setEye({0, 0, 10});
    expected.setFieldOfView(30);
    expected.aimAt({10, 0, 10}, {0, 0, 10});
    expectSameCamera(scene->camera, expected);
    // From (0, 0, 10) to (10, 0, 10) is (10, 0, 0), and look comes out as (1, 0, 0): aiming gives
    // a unit vector, while a written viewdir keeps its length.
    expectNear(scene->camera.look, {1, 0, 0});
}

TEST(ParseCamera, ASecondBlockChangesOnlyWhatItNames) {
    auto scene = parseBody(
        "camera { position = (1, 1, 1); viewdir = (0, 0, 1); updir = (0, 1, 0); fov = 60 }\n"
        "camera { aspectratio = 1.5 }");
    // Eye, view and fov come from the first block and must outlive the second, which sets the
    // aspect ratio alone.
    Camera expected;
    expected.setEye({1, 1, 1});
    expected.setViewDirection({0, 0, 1}, {0, 1, 0});
    expected.setFieldOfView(60);
    expected.setAspectRatio(1.5);
    expectSameCamera(scene->camera, expected);
}

TEST(ParseLights, PointLightsTakeTheirCoefficientsAndKeepFileOrder) {
    auto scene = parseBody(
        "point_light { position = (1, 2, 3); colour = (0.5, 0.5, 0.5) }\n"
        "directional_light { direction = (0, 0, -5); color = (1, 0, 0); }\n"
        "point_light { color = (1, 1, 1) position = (0, 0, 0) constant_attenuation_coeff = 0.25 "
        "linear_attenuation_coeff = 9 linear_attenuation_coeff = 0.5; "
        "quadratic_attenuation_coeff = 0 }");
    // An assertion rather than an expectation, since the lines below index the list up to 2.
    ASSERT_EQ(scene->lights.size(), 3u);

    auto* first = dynamic_cast<PointLight*>(scene->lights[0].get());
    ASSERT_NE(first, nullptr);
    // A parsed light points back to the scene that holds it.
    EXPECT_EQ(first->scene, scene.get());
    EXPECT_EQ(first->position, Vec3(1, 2, 3));
    EXPECT_EQ(first->color, Vec3(0.5, 0.5, 0.5));
    // The block names no coefficients, so these are the defaults: 0 constant, 0 linear and 1
    // quadratic.
    EXPECT_EQ(first->constantCoeff, 0.0f);
    EXPECT_EQ(first->linearCoeff, 0.0f);
    EXPECT_EQ(first->quadraticCoeff, 1.0f);

    auto* directional = dynamic_cast<DirectionalLight*>(scene->lights[1].get());
    ASSERT_NE(directional, nullptr);
    // A light's direction is normalised, unlike a camera's viewdir: (0, 0, -5) becomes (0, 0, -1).
    EXPECT_EQ(directional->direction, Vec3(0, 0, -1));
    EXPECT_EQ(directional->color, Vec3(1, 0, 0));

    auto* third = dynamic_cast<PointLight*>(scene->lights[2].get());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->constantCoeff, 0.25f);
    // The block gives this coefficient twice, 9 and then 0.5, and the later value stays. The
    // explicit 0 below likewise replaces the quadratic default of 1.
    EXPECT_EQ(third->linearCoeff, 0.5f);
    EXPECT_EQ(third->quadraticCoeff, 0.0f);
}

TEST(ParseLights, CoefficientsBeyondFloatRangeBecomeInfinite) {
    auto scene = parseBody(
        "point_light { color = (1, 1, 1) position = (0, 0, 0) "
        "constant_attenuation_coeff = 1e300 linear_attenuation_coeff = -1e300 }");
    auto* light = dynamic_cast<PointLight*>(scene->lights.at(0).get());
    ASSERT_NE(light, nullptr);
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38. The parser takes
    // it without an error, and the sign is kept.
    EXPECT_EQ(light->constantCoeff, std::numeric_limits<float>::infinity());
    EXPECT_EQ(light->linearCoeff, -std::numeric_limits<float>::infinity());
}

TEST(ParseLights, AmbientLightsAddUp) {
    auto scene = parseBody(
        "ambient_light { color = (0.1, 0.1, 0.1) }\n"
        "ambient_light { colour = (0.2, 0, 0); }");
    // Colours add per component, so only red gets 0.1 + 0.2. Ambient light lives in this one sum
    // and adds no entry to the list of lights.
    expectNear(scene->ambient, {0.1 + 0.2, 0.1, 0.1});
    EXPECT_TRUE(scene->lights.empty());
}

}  // namespace
