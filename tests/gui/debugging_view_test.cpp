// The debugging window in real windows: opened from the front end's "Debugging display"
// switch on the X server of DISPLAY (run_with_xvfb.sh starts a private one), driven through
// its menu, the mouse (xdotool) and the front end's render and probe, and checked on
// screenshots of the view.
#include "debugview/debugging_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "debugview/debugging_window.h"
#include "tests/gui/window_test_support.h"
#include "tracer/ray_tracer.h"
#include "window/graphical_ui.h"
#include "window/trace_gl_window.h"
#include "scene/scene.h"

namespace {

std::string dataPath(const std::string& name) { return std::string(RAY_GUI_DATA_DIR) + "/" + name; }

// Screenshots go to the working directory (the build's tests/gui folder under CTest).
std::string outputPath(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

struct Rgb {
    int r, g, b;
};

Rgb colourAt(const Image& image, int column, int row) {
    const unsigned char* p = pixelAt(image, column, row);
    return {p[0], p[1], p[2]};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Pixels within `tolerance` of the colour in every channel.
int countColour(const Image& image, const Rgb& colour, int tolerance = 8) {
    int count = 0;
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            count += near(colourAt(image, column, row), colour, tolerance);
        }
    }
    return count;
}

// Share of pixels whose colours differ by more than `tolerance` in some channel.
double differingShare(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) {
        return 1.0;
    }
    int count = 0;
    for (int row = 0; row < a.height; ++row) {
        for (int column = 0; column < a.width; ++column) {
            count += !near(colourAt(a, column, row), colourAt(b, column, row), tolerance);
        }
    }
    return static_cast<double>(count) / (a.width * a.height);
}

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb Black{0, 0, 0};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 255, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Magenta{255, 0, 255};      // the point light of debug_scene.ray
constexpr Rgb Cyan{0, 255, 255};         // its directional light
constexpr Rgb Yellow{255, 255, 0};       // camera, reflected and refracted rays
constexpr Rgb ShadowBlue{51, 115, 184};  // shadow rays
constexpr Rgb NormalGreen{128, 255, 128};

class DebuggingViewTest : public FrontEndTest {
protected:
    // Tests share the process's one window: put its menu and camera back as they were built.
    void TearDown() override {
        for (const char* path :
             {"Shading/Normal", "Shading/Quality/Medium", "Lighting/Default lighting"}) {
            choose(path);
        }
        Fl_Menu_Bar* menu = debugWindow()->menu();
        for (int i = 0; i < menu->size(); ++i) {
            const Fl_Menu_Item* item = &menu->menu()[i];
            if (item->text && item->checkbox() && !item->radio() && !item->value()) {
                menu->picked(item);
            }
        }
        setDebugDisplay(false);
        view()->orbit->reset();
    }

    static DebuggingWindow* debugWindow() { return ui->debugWindow.get(); }
    static DebuggingView* view() { return ui->debugWindow->view(); }

    static void setDebugDisplay(bool on) {
        ui->debugButton->value(on);
        ui->debugButton->do_callback();
    }

    // Opens the debugging window with the front end's switch and waits until the view is up.
    static void openDebugWindow() {
        // Clear of the control and image windows: screenshots need an unobscured window and
        // the pointer must reach the view.
        debugWindow()->window()->position(620, 360);
        setDebugDisplay(true);
        // A newly mapped window draws once its first expose event has been handled.
        ASSERT_TRUE(waitFor([] { return isViewable(view()) && view()->valid(); }));
    }

    static void load(const std::string& scene) {
        ui->loadSceneFile(dataPath(scene));
        ASSERT_TRUE(tracer->hasScene()) << scene;
    }

    static void render() {
        ui->renderButton->do_callback();
        ASSERT_TRUE(waitFor([] { return isViewable(ui->imageWindow.get()); }));
    }

    // Picks a menu item the way a click does: toggles flip, radio items become the only one.
    static void choose(const char* path) {
        const Fl_Menu_Item* item = debugWindow()->menu()->find_item(path);
        ASSERT_NE(item, nullptr) << path;
        debugWindow()->menu()->picked(item);
    }

    // Draws the view now and reads it back from the X server; also written to `name`.
    static Image shot(const std::string& name) {
        view()->redraw();
        EXPECT_TRUE(waitFor([] { return !view()->damage(); }));
        Image image = captureWindow(view());
        writeImage(outputPath(name), image.pixels.get(), image.width, image.height, ".png", 95);
        return image;
    }

    // Where a world point appears in the view's screenshots (column, row from the bottom),
    // with the matrices of the last frame.
    struct Spot {
        int column, row;
    };
    static Spot project(const Vec3& world) {
        view()->make_current();
        GLdouble modelview[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble x, y, z;
        gluProject(world.x, world.y, world.z, modelview, projection, viewport, &x, &y, &z);
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    static Rgb colourOf(const Image& image, const Vec3& world) {
        const Spot spot = project(world);
        EXPECT_TRUE(spot.column >= 0 && spot.column < image.width && spot.row >= 0 &&
                    spot.row < image.height)
            << "off screen: " << spot.column << ", " << spot.row;
        return colourAt(image, std::clamp(spot.column, 0, image.width - 1),
                        std::clamp(spot.row, 0, image.height - 1));
    }
};

TEST_F(DebuggingViewTest, OpensFromTheSwitchWithItsMenuAndView) {
    openDebugWindow();
    Fl_Window* window = debugWindow()->window();
    EXPECT_STREQ(window->label(), "Debugging trace");
    int width, height;
    serverSize(window, width, height);
    EXPECT_EQ(width, 386);
    EXPECT_EQ(height, 395);

    Fl_Menu_Bar* menu = debugWindow()->menu();
    EXPECT_EQ(menu->parent(), window);
    EXPECT_EQ(menu->x(), 0);
    EXPECT_EQ(menu->y(), 0);
    EXPECT_EQ(menu->w(), 390);
    EXPECT_EQ(menu->h(), 25);
    EXPECT_EQ(menu->box(), FL_NO_BOX);
    EXPECT_EQ(view()->parent(), window);
    EXPECT_EQ(view()->x(), 0);
    EXPECT_EQ(view()->y(), 25);
    EXPECT_EQ(view()->w(), 385);
    EXPECT_EQ(view()->h(), 370);
    EXPECT_STREQ(view()->label(), "DebuggingView");
    EXPECT_EQ(window->resizable(), view());

    // Every item, its kind and its initial mark.
    struct Item {
        const char* path;
        int kind;  // FL_MENU_RADIO or FL_MENU_TOGGLE
        bool on;
        bool divider;
    } items[] = {
        {"Shading/Normal", FL_MENU_RADIO, true, false},
        {"Shading/Flat shading", FL_MENU_RADIO, false, false},
        {"Shading/Wireframe", FL_MENU_RADIO, false, true},
        {"Shading/Quality/High", FL_MENU_RADIO, false, false},
        {"Shading/Quality/Medium", FL_MENU_RADIO, true, false},
        {"Shading/Quality/Low", FL_MENU_RADIO, false, false},
        {"Shading/Quality/Poor", FL_MENU_RADIO, false, false},
        {"Lighting/Default lighting", FL_MENU_RADIO, true, false},
        {"Lighting/Scene lighting", FL_MENU_RADIO, false, false},
        {"Materials/Use scene materials", FL_MENU_TOGGLE, true, false},
        {"Display/Geometry", FL_MENU_TOGGLE, true, false},
        {"Display/Lights", FL_MENU_TOGGLE, true, false},
        {"Display/Camera", FL_MENU_TOGGLE, true, false},
        {"Display/Axes", FL_MENU_TOGGLE, true, false},
        {"Display/Normals", FL_MENU_TOGGLE, true, false},
        {"Display/Rays/Visibility", FL_MENU_TOGGLE, true, false},
        {"Display/Rays/Reflection", FL_MENU_TOGGLE, true, false},
        {"Display/Rays/Refraction", FL_MENU_TOGGLE, true, false},
        {"Display/Rays/Shadow", FL_MENU_TOGGLE, true, false},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.path);
        const Fl_Menu_Item* found = menu->find_item(item.path);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(item.kind == FL_MENU_RADIO ? found->radio()
                                               : found->checkbox() && !found->radio());
        EXPECT_EQ(found->value() != 0, item.on);
        EXPECT_EQ((found->flags & FL_MENU_DIVIDER) != 0, item.divider);
    }
    // The view starts as the menu is marked.
    EXPECT_EQ(view()->quality, 1);
    EXPECT_EQ(view()->shading, ShadingMode::Normal);
    EXPECT_EQ(view()->defaultLighting, 1);

    // Radio items store their value and clear the others of their group.
    choose("Shading/Wireframe");
    EXPECT_EQ(view()->shading, ShadingMode::Wireframe);
    EXPECT_EQ(menu->find_item("Shading/Normal")->value(), 0);
    choose("Shading/Flat shading");
    EXPECT_EQ(view()->shading, ShadingMode::FlatShading);
    choose("Shading/Quality/Poor");
    EXPECT_EQ(view()->quality, 3);
    EXPECT_EQ(menu->find_item("Shading/Quality/Medium")->value(), 0);
    EXPECT_EQ(view()->shading, ShadingMode::FlatShading);  // another group
    choose("Shading/Quality/High");
    EXPECT_EQ(view()->quality, 0);
    choose("Lighting/Scene lighting");
    EXPECT_EQ(view()->defaultLighting, 0);

    // Toggles store the item's new state in their own flag only.
    struct Toggle {
        const char* path;
        bool DebugViewSettings::*flag;
    } toggles[] = {
        {"Materials/Use scene materials", &DebugViewSettings::useSceneMaterials},
        {"Display/Geometry", &DebugViewSettings::showGeometry},
        {"Display/Lights", &DebugViewSettings::showLights},
        {"Display/Camera", &DebugViewSettings::showCamera},
        {"Display/Axes", &DebugViewSettings::showAxes},
        {"Display/Normals", &DebugViewSettings::showNormals},
        {"Display/Rays/Visibility", &DebugViewSettings::showVisibility},
        {"Display/Rays/Reflection", &DebugViewSettings::showReflection},
        {"Display/Rays/Refraction", &DebugViewSettings::showRefraction},
        {"Display/Rays/Shadow", &DebugViewSettings::showShadow},
    };
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.path);
        choose(toggle.path);
        EXPECT_FALSE(view()->*toggle.flag);
        int stillOn = 0;
        for (const Toggle& other : toggles) {
            stillOn += view()->*other.flag;
        }
        EXPECT_EQ(stillOn, static_cast<int>(std::size(toggles)) - 1);
        choose(toggle.path);
        EXPECT_TRUE(view()->*toggle.flag);
    }

    // The switch hides the window again.
    setDebugDisplay(false);
    EXPECT_TRUE(waitFor([&] { return !isViewable(window); }));
}

TEST_F(DebuggingViewTest, BeforeAnySceneOnlyTheAxesShow) {
    openDebugWindow();
    const Image image = shot("debugview_axes.png");
    ASSERT_EQ(image.width, 385);
    ASSERT_EQ(image.height, 370);

    // The axes' lines and letters, in pure red, green and blue on black; nothing else.
    const int red = countColour(image, Red);
    const int green = countColour(image, Green);
    const int blue = countColour(image, Blue);
    const int black = countColour(image, Black, 0);
    EXPECT_GT(red, 30);
    EXPECT_GT(green, 30);
    EXPECT_GT(blue, 10);
    EXPECT_EQ(red + green + blue + black, image.width * image.height);
    // The x axis runs to the left: the projection is mirrored.
    EXPECT_EQ(colourOf(image, {0.5, 0, 0}).r, 255);
    EXPECT_LT(project({1, 0, 0}).column, project({0, 0, 0}).column);
    EXPECT_GT(project({0, 1, 0}).row, project({0, 0, 0}).row);

    std::optional<Image> reference = readImage(dataPath("debugview_axes.png"));
    ASSERT_TRUE(reference.has_value());
    EXPECT_LT(differingShare(image, *reference, 40), 0.002);

    // Without the axes the view is black.
    choose("Display/Axes");
    EXPECT_EQ(countColour(shot("debugview_no_axes.png"), Black, 0), image.width * image.height);
}

TEST_F(DebuggingViewTest, SceneObjectsAndLightMarkersDraw) {
    load("debug_scene.ray");
    openDebugWindow();
    const Image image = shot("debugview_scene.png");

    // The markers of both lights, in the lights' colours.
    EXPECT_GT(countColour(image, Magenta), 10);
    EXPECT_GT(countColour(image, Cyan), 10);

    std::optional<Image> reference = readImage(dataPath("debugview_scene.png"));
    ASSERT_TRUE(reference.has_value());
    EXPECT_LT(differingShare(image, *reference, 40), 0.01);

    // Each primitive shows in its material's colour under the default white lights (the axes
    // are put away: they cross the triangle).
    choose("Display/Axes");
    const Image objects = shot("debugview_objects.png");
    const Rgb sphere = colourOf(objects, {-2, 0, 0.79});
    EXPECT_GT(sphere.r, 120) << sphere;
    EXPECT_LT(sphere.g, sphere.r / 3) << sphere;
    const Rgb box = colourOf(objects, {2, 0, 0.6});
    EXPECT_GT(box.g, 100) << box;
    EXPECT_LT(box.r, box.g / 3) << box;
    const Rgb cylinder = colourOf(objects, {0, 1.5, 0.41});
    EXPECT_GT(cylinder.r, 100) << cylinder;
    EXPECT_GT(cylinder.g, 100) << cylinder;
    EXPECT_LT(cylinder.b, cylinder.r / 3) << cylinder;
    const Rgb cone = colourOf(objects, {-0.3, -1.75, 0.2});
    EXPECT_GT(cone.r, 100) << cone;
    EXPECT_LT(cone.b, cone.r / 3) << cone;
    // The triangle blends its corner materials.
    const Rgb redCorner = colourOf(objects, {-0.6, -0.5, -1});
    const Rgb greenCorner = colourOf(objects, {0.6, -0.5, -1});
    const Rgb blueCorner = colourOf(objects, {0, 0.6, -1});
    EXPECT_GT(redCorner.r, redCorner.g + 40) << redCorner;
    EXPECT_GT(greenCorner.g, greenCorner.r + 40) << greenCorner;
    EXPECT_GT(blueCorner.b, blueCorner.g + 40) << blueCorner;

    // Without scene materials every object takes the default bluish grey.
    choose("Materials/Use scene materials");
    const Image plain = shot("debugview_plain.png");
    for (const Vec3& point : {Vec3(-2, 0, 0.79), Vec3(2, 0, 0.6), Vec3(-0.6, -0.5, -1)}) {
        const Rgb c = colourOf(plain, point);
        EXPECT_GT(c.b, c.r + 20) << c;
        EXPECT_NEAR(c.r, c.g, 3) << c;
    }
    choose("Materials/Use scene materials");

    // The switches hide the markers and the objects.
    choose("Display/Lights");
    const Image noLights = shot("debugview_no_lights.png");
    EXPECT_EQ(countColour(noLights, Magenta), 0);
    EXPECT_EQ(countColour(noLights, Cyan), 0);
    choose("Display/Geometry");
    const Image nothing = shot("debugview_no_geometry.png");
    EXPECT_TRUE(near(colourOf(nothing, {-2, 0, 0.79}), Black, 0));
    EXPECT_TRUE(near(colourOf(nothing, {2, 0, 0.6}), Black, 0));
}

TEST_F(DebuggingViewTest, SceneLightingShowsAtMostEightLights) {
    load("nine_lights.ray");
    openDebugWindow();
    shot("debugview_nine_lights.png");  // whatever drawing the opening asked for
    choose("Lighting/Scene lighting");
    testing::internal::CaptureStderr();
    shot("debugview_nine_lights.png");
    shot("debugview_nine_lights.png");
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string message =
        "Not displaying all lights in debugging mode; GL can only handle 8.\n";
    EXPECT_EQ(errors, message + message);  // once per frame

    // Default lighting has no such limit.
    choose("Lighting/Default lighting");
    testing::internal::CaptureStderr();
    shot("debugview_nine_lights.png");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DebuggingViewTest, ProbedRaysShowByKind) {
    load("debug_scene.ray");
    render();
    openDebugWindow();
    EXPECT_EQ(countColour(shot("debugview_before_probe.png"), Yellow), 0);

    // Probe the middle of the sphere (image position 0.21, 0.5 of the 150 x 100 render): the
    // camera ray hits it, and one shadow ray goes toward each light and finds nothing.
    ui->imageWindow->probe(32, 49);
    const auto& log = tracer->getScene()->rayLog;
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first.kind, RayKind::Visibility);
    EXPECT_EQ(log[1].first.kind, RayKind::Shadow);
    EXPECT_EQ(log[2].first.kind, RayKind::Shadow);

    const Image rays = shot("debugview_rays.png");
    EXPECT_GT(countColour(rays, Yellow), 10);
    EXPECT_GT(countColour(rays, ShadowBlue), 20);
    EXPECT_GT(countColour(rays, NormalGreen), 5);  // the sphere's normal at the camera ray's hit
    // The camera ray runs from the scene camera's eye to the sphere: every yellow pixel lies
    // between the two on screen.
    const Spot from = project(log[0].first.origin);
    const Spot to = project(log[0].first.at(log[0].second.t));
    for (int row = 0; row < rays.height; ++row) {
        for (int column = 0; column < rays.width; ++column) {
            if (near(colourAt(rays, column, row), Yellow, 8)) {
                EXPECT_GE(column, std::min(from.column, to.column) - 2);
                EXPECT_LE(column, std::max(from.column, to.column) + 2);
                EXPECT_GE(row, std::min(from.row, to.row) - 2);
                EXPECT_LE(row, std::max(from.row, to.row) + 2);
            }
        }
    }

    // Without shadow rays the blue segments go; the yellow one stays.
    choose("Display/Rays/Shadow");
    const Image noShadows = shot("debugview_no_shadow_rays.png");
    EXPECT_EQ(countColour(noShadows, ShadowBlue), 0);
    EXPECT_EQ(countColour(noShadows, Yellow), countColour(rays, Yellow));

    // Without normals the green line goes too; without camera rays nothing yellow is left.
    choose("Display/Normals");
    EXPECT_EQ(countColour(shot("debugview_no_normals.png"), NormalGreen), 0);
    choose("Display/Rays/Visibility");
    EXPECT_EQ(countColour(shot("debugview_no_rays.png"), Yellow), 0);
}

TEST_F(DebuggingViewTest, MouseDragsMoveTheView) {
    openDebugWindow();
    const std::string id = xWindowId(view());
    OrbitCamera& orbit = *view()->orbit;
    // Press, move and release as separate steps, each handled before the next: FLTK merges
    // pointer motion that arrives in one batch with a release.
    const auto drag = [&](int button, int x0, int y0, int x1, int y1) {
        const std::string b = std::to_string(button);
        const auto at = [&](int x, int y) {
            return " --window " + id + " " + std::to_string(x) + " " + std::to_string(y);
        };
        ASSERT_EQ(runCommand("xdotool mousemove --sync" + at(x0, y0) + " mousedown " + b), 0);
        ASSERT_TRUE(waitFor([&] { return orbit.dragMode != DragMode::None; }));
        ASSERT_EQ(runCommand("xdotool mousemove --sync" + at(x1, y1)), 0);
        ASSERT_TRUE(
            waitFor([&] { return orbit.lastPointer.x == x1 && orbit.lastPointer.y == y1; }));
        ASSERT_EQ(runCommand("xdotool mouseup " + b), 0);
        ASSERT_TRUE(waitFor([&] { return orbit.dragMode == DragMode::None && !view()->damage(); }));
    };
    Image before = shot("debugview_drag_0.png");

    // Left button: 90 pixels to the right turn the model by one radian.
    drag(1, 100, 200, 190, 200);
    EXPECT_NEAR(orbit.azimuth - 3.1415927f, 0.99999999f, 1e-5f);
    Image after = shot("debugview_drag_rotate.png");
    EXPECT_GT(differingShare(before, after, 40), 0.0005);

    // Right button: 100 pixels down move the eye 8 units back.
    before = std::move(after);
    drag(3, 200, 100, 200, 200);
    EXPECT_NEAR(orbit.dolly, -28.0f, 1e-4f);
    after = shot("debugview_drag_dolly.png");
    EXPECT_GT(differingShare(before, after, 40), 0.0005);

    // Middle button: the looked-at point follows, 0.03 units per pixel.
    before = std::move(after);
    drag(2, 150, 150, 200, 150);
    const Vec3f t = orbit.target;
    EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), 1.5f, 1e-4f);
    after = shot("debugview_drag_pan.png");
    EXPECT_GT(differingShare(before, after, 40), 0.0005);
}

// Where image position (x, y) of the scene camera's picture lies in the world.
Vec3 picturePoint(const Camera& camera, double x, double y) {
    return camera.eye + camera.look + camera.u * (x - 0.5) + camera.v * (y - 0.5);
}

TEST_F(DebuggingViewTest, CameraPictureShowsTheRenderedImage) {
    load("debug_scene.ray");
    openDebugWindow();
    // Look at the picture from just behind the scene camera.
    OrbitCamera& orbit = *view()->orbit;
    orbit.target = {0, 0, 4};
    orbit.elevation = 0;
    orbit.dolly = -3;
    orbit.dirty = true;
    const Camera& camera = tracer->getScene()->camera;
    const double samples[][2] = {{0.214, 0.5}, {0.75, 0.5}, {0.5, 0.8}, {0.1, 0.6}};

    // What lies behind the picture.
    choose("Display/Camera");
    const Image behind = shot("debugview_behind_picture.png");
    choose("Display/Camera");

    // No image of the window's size yet: translucent black.
    tracer->bufferReady = false;
    const Image unrendered = shot("debugview_picture_black.png");
    for (const auto& s : samples) {
        SCOPED_TRACE(testing::Message() << s[0] << ", " << s[1]);
        const Vec3 p = picturePoint(camera, s[0], s[1]);
        const Rgb under = colourOf(behind, p);
        const Rgb shown = colourOf(unrendered, p);
        EXPECT_TRUE(near(shown, {under.r * 3 / 10, under.g * 3 / 10, under.b * 3 / 10}, 3))
            << shown << " over " << under;
    }

    // After a render: the image at 70 % over what lies behind, the right way round.
    render();
    const Image picture = shot("debugview_picture.png");
    const unsigned char* pixels;
    int width, height;
    tracer->getBuffer(pixels, width, height);
    for (const auto& s : samples) {
        SCOPED_TRACE(testing::Message() << s[0] << ", " << s[1]);
        const Vec3 p = picturePoint(camera, s[0], s[1]);
        const unsigned char* texel =
            &pixels[(static_cast<int>(s[1] * height) * width + static_cast<int>(s[0] * width)) * 3];
        const Rgb under = colourOf(behind, p);
        const Rgb expected{(texel[0] * 7 + under.r * 3) / 10, (texel[1] * 7 + under.g * 3) / 10,
                           (texel[2] * 7 + under.b * 3) / 10};
        const Rgb shown = colourOf(picture, p);
        EXPECT_TRUE(near(shown, expected, 20)) << shown << ", expected " << expected;
    }
    std::optional<Image> reference = readImage(dataPath("debugview_picture.png"));
    ASSERT_TRUE(reference.has_value());
    EXPECT_LT(differingShare(picture, *reference, 40), 0.01);
}

TEST_F(DebuggingViewTest, HidingAndShowingAgainRebuildsListsAndTexture) {
    load("debug_scene.ray");
    render();
    openDebugWindow();
    const Image first = shot("debugview_first_context.png");

    // Hide every OpenGL window, so that the next context shares nothing with an old one.
    setDebugDisplay(false);
    ui->imageWindow->hide();
    ASSERT_TRUE(waitFor([] { return !view()->shown() && !ui->imageWindow->shown(); }));
    EXPECT_EQ(view()->context(), nullptr);

    openDebugWindow();
    const Image second = shot("debugview_second_context.png");
    // Same objects (display lists), letters (font lists) and picture (texture).
    EXPECT_LT(differingShare(first, second, 8), 0.0005);
    const Rgb sphere = colourOf(second, {-2, 0, 0.79});
    EXPECT_GT(sphere.r, 120) << sphere;
}

}  // namespace
