// The windowed front end in real windows: every test builds the front end, shows its windows
// on the X server of DISPLAY (run_with_xvfb.sh starts a private one) and drives the real
// callbacks, the X server (screenshots, clicks through xdotool) and the batch renderer.
#include "window/graphical_ui.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "debugview/debugging_window.h"
#include "support/output_targets.h"
#include "support/run_program.h"
#include "tests/gui/window_test_support.h"
#include "tracer/ray_tracer.h"
#include "window/image_notes.h"
#include "window/trace_gl_window.h"
#include "window/warning_window.h"
#include "scene/scene.h"

namespace {

std::string dataPath(const std::string& name) { return std::string(RAY_GUI_DATA_DIR) + "/" + name; }

// Output files go to the working directory (the build's tests/gui folder under CTest), so the
// screenshots can be looked at after a run.
std::string outputPath(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

// Renders a scene with the batch front end and reads the PNG back. The file names are given
// relative to the working directory: the batch renderer reads a leading "/" as an option.
Image batchRender(const std::string& scene, const std::string& options, const std::string& name) {
    const std::string out = outputPath(name);
    std::filesystem::remove(out);
    const std::string relativeScene = std::filesystem::relative(dataPath(scene)).string();
    const std::string command = quoted(RAY_PROGRAM) + " " + options + " " + quoted(relativeScene) +
                                " " + quoted(name) + " > /dev/null";
    EXPECT_EQ(runCommand(command), 0) << command;
    std::optional<Image> image = readImage(out);
    EXPECT_TRUE(image.has_value()) << out;
    return image ? std::move(*image) : Image{};
}

// Number of pixels whose colour differs between two images of the same size.
int differingPixels(const Image& a, const Image& b) {
    int count = 0;
    for (int i = 0; i < a.width * a.height; ++i) {
        if (std::memcmp(&a.pixels[i * 3], &b.pixels[i * 3], 3) != 0) {
            ++count;
        }
    }
    return count;
}

bool isBlack(const unsigned char* rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }

bool rowIsBlack(const Image& image, int row) {
    for (int i = 0; i < image.width; ++i) {
        if (!isBlack(pixelAt(image, i, row))) {
            return false;
        }
    }
    return true;
}

int blackPixels(const Image& image) {
    int count = 0;
    for (int j = 0; j < image.height; ++j) {
        for (int i = 0; i < image.width; ++i) {
            count += isBlack(pixelAt(image, i, j));
        }
    }
    return count;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first entry of the first quantisation table of a JPEG file (the DQT segment after the
// FF DB marker), or -1. libjpeg's luminance table starts at 16 for quality 50, 2 for 95.
int firstQuantisationValue(const std::string& jpeg) {
    const size_t marker = jpeg.find("\xFF\xDB");
    if (marker == std::string::npos || marker + 5 >= jpeg.size()) {
        return -1;
    }
    return static_cast<unsigned char>(jpeg[marker + 5]);
}

void waitForXWindowSize(Fl_Window* window, int width, int height) {
    int w = 0, h = 0;
    EXPECT_TRUE(waitFor([&] {
        serverSize(window, w, h);
        return w == width && h == height;
    })) << "window is "
        << w << " x " << h << ", expected " << width << " x " << height;
}

// Calls `action` from the event loop once a render is running and its progress has shown in
// the image window's title (that is, from inside the render's waiting loop).
class DuringRender {
public:
    DuringRender(GraphicalUI* ui, std::function<void()> action)
        : ui(ui), action(std::move(action)) {
        Fl::add_timeout(0.02, poll, this);
    }
    ~DuringRender() { Fl::remove_timeout(poll, this); }

    std::string progressTitle;  // the image window's title when the action ran
    bool ran = false;

private:
    static void poll(void* data) {
        auto* self = static_cast<DuringRender*>(data);
        const char* title = self->ui->imageWindow->label();
        if (self->ui->isRendering() && title && title[0] == '(') {
            self->progressTitle = title;
            self->ran = true;
            self->action();
            return;  // once
        }
        Fl::repeat_timeout(0.02, poll, data);
    }

    GraphicalUI* ui;
    std::function<void()> action;
};

class GraphicalUITest : public FrontEndTest {
protected:
    static void set(Fl_Value_Slider* slider, double value) {
        slider->value(value);
        slider->do_callback();
    }
    static void set(Fl_Check_Button* button, bool value) {
        button->value(value);
        button->do_callback();
    }
    static void press(Fl_Button* button) { button->do_callback(); }
    static void chooseMenu(const char* path) {
        const Fl_Menu_Item* item = ui->menuBar->find_item(path);
        ASSERT_NE(item, nullptr) << path;
        item->do_callback(ui->menuBar);
    }

    static void load(const std::string& scene) {
        ui->loadSceneFile(dataPath(scene));
        ASSERT_TRUE(tracer->hasScene()) << scene;
    }

    // The slow scene at its slowest settings (depth 10, antialiased, no tree), so that a render
    // lasts long enough to act during it.
    static void loadSlowRender(int size, int threads) {
        load("heavy_scene.ray");
        set(ui->sizeSlider, size);
        set(ui->depthSlider, 10);
        set(ui->antialiasButton, true);
        set(ui->bspButton, false);
        set(ui->threadsSlider, threads);
    }

    // Renders with the Render button and waits until the image window shows the result.
    static void render() {
        press(ui->renderButton);
        ASSERT_FALSE(ui->isRendering());
        ASSERT_TRUE(waitFor([] { return isViewable(ui->imageWindow.get()); }));
    }

    static Image buffer() {
        const unsigned char* pixels;
        Image image;
        tracer->getBuffer(pixels, image.width, image.height);
        const size_t bytes = static_cast<size_t>(image.width) * image.height * 3;
        image.pixels = std::make_unique<unsigned char[]>(bytes);
        if (pixels) {
            std::memcpy(image.pixels.get(), pixels, bytes);
        }
        return image;
    }

    static Image screenshot(const std::string& name) {
        Image shot = captureWindow(ui->imageWindow.get());
        writeImage(outputPath(name), shot.pixels.get(), shot.width, shot.height, ".png", 95);
        return shot;
    }

    // True when the scene's ray log begins with the primary ray of pixel (i, j) of a
    // width x height image.
    static bool logStartsWithPrimaryRayOf(int i, int j, int width, int height) {
        const auto& log = tracer->getScene()->rayLog;
        if (log.empty()) {
            return false;
        }
        Ray primary;
        tracer->getScene()->camera.primaryRay(double(i) / width, double(j) / height, primary);
        const Ray& logged = log.front().first;
        return logged.kind == RayKind::Visibility && logged.direction.x == primary.direction.x &&
               logged.direction.y == primary.direction.y &&
               logged.direction.z == primary.direction.z;
    }

    static void click(int x, int y) {
        const std::string id = xWindowId(ui->imageWindow.get());
        ASSERT_EQ(runCommand("xdotool mousemove --sync --window " + id + " " + std::to_string(x) +
                             " " + std::to_string(y) + " click 1"),
                  0);
    }

    // Clicks the image window at (x, y) and returns what the probe printed; nothing when no
    // probe traced (its ray log stayed empty).
    static std::optional<std::string> probeAt(int x, int y) {
        tracer->getScene()->rayLog.clear();
        testing::internal::CaptureStdout();
        click(x, y);
        const bool probed = waitFor([] { return !tracer->getScene()->rayLog.empty(); });
        std::string out = testing::internal::GetCapturedStdout();
        if (!probed) {
            return std::nullopt;
        }
        return out;
    }
};

TEST_F(GraphicalUITest, ControlWindowHasItsWidgetsInPlace) {
    int width, height;
    serverSize(ui->mainWindow.get(), width, height);
    EXPECT_EQ(width, 350);
    EXPECT_EQ(height, 310);
    EXPECT_EQ(ui->mainWindow->x(), 100);
    EXPECT_EQ(ui->mainWindow->y(), 40);
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <Not Loaded>");

    struct Placed {
        Fl_Widget* widget;
        int x, y, w, h;
        const char* label;
    } placed[] = {
        {ui->menuBar, 0, 0, 320, 25, nullptr},
        {ui->depthSlider, 10, 30, 180, 20, "Depth"},
        {ui->sizeSlider, 10, 55, 180, 20, "Size"},
        {ui->threadsSlider, 10, 80, 180, 20, "Number of threads"},
        {ui->antialiasButton, 0, 230, 180, 20, "Antialias Enabled"},
        {ui->debugButton, 0, 280, 180, 20, "Debugging display"},
        {ui->bspButton, 0, 255, 180, 20, "BSP Acceleration Enabled"},
        {ui->renderButton, 240, 27, 70, 25, "&Render"},
        {ui->stopButton, 240, 55, 70, 25, "&Stop"},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.label ? p.label : "menu bar");
        EXPECT_EQ(p.widget->parent(), ui->mainWindow.get());
        EXPECT_EQ(p.widget->x(), p.x);
        EXPECT_EQ(p.widget->y(), p.y);
        EXPECT_EQ(p.widget->w(), p.w);
        EXPECT_EQ(p.widget->h(), p.h);
        EXPECT_EQ(p.widget->user_data(), ui);
        if (p.label) {
            EXPECT_STREQ(p.widget->label(), p.label);
        }
    }

    struct Slider {
        Fl_Value_Slider* slider;
        double minimum, maximum, value;
    } sliders[] = {
        {ui->depthSlider, 0, 10, 0}, {ui->sizeSlider, 64, 512, 150}, {ui->threadsSlider, 1, 40, 4}};
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.slider->label());
        EXPECT_EQ(s.slider->type(), FL_HOR_NICE_SLIDER);
        EXPECT_EQ(s.slider->labelfont(), 4);  // Courier
        EXPECT_EQ(s.slider->labelsize(), 12);
        EXPECT_EQ(s.slider->align(), FL_ALIGN_RIGHT);
        EXPECT_EQ(s.slider->minimum(), s.minimum);
        EXPECT_EQ(s.slider->maximum(), s.maximum);
        EXPECT_EQ(s.slider->step(), 1);
        EXPECT_EQ(s.slider->value(), s.value);
    }
    EXPECT_EQ(ui->antialiasButton->value(), 0);
    EXPECT_EQ(ui->bspButton->value(), 1);
    EXPECT_EQ(ui->debugButton->value(), 0);
    EXPECT_EQ(ui->threadCount, 4);

    struct Item {
        const char* path;
        int shortcut;
    } items[] = {{"&File/&Load Scene...", FL_ALT + 'l'},
                 {"&File/&Save Image...", FL_ALT + 's'},
                 {"&File/&Exit", FL_ALT + 'e'},
                 {"&Help/&About", FL_ALT + 'a'},
                 {"&View/Show &Cost Map", FL_ALT + 'c'}};
    for (const Item& item : items) {
        SCOPED_TRACE(item.path);
        const Fl_Menu_Item* found = ui->menuBar->find_item(item.path);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->shortcut(), item.shortcut);
        EXPECT_EQ(found->user_data(), ui);
    }

    // The image window waits for the first render; the debugging window for its button.
    EXPECT_FALSE(ui->imageWindow->shown());
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    EXPECT_EQ(ui->imageWindow->w(), 150);
    EXPECT_EQ(ui->imageWindow->h(), 150);
    EXPECT_FALSE(ui->debugWindow->window()->shown());
}

// Opens a menu of the menu bar with a click on its title and takes a picture of the pull-down
// once it has been drawn, then closes it with Escape. Titles are laid out as the menu bar
// draws them: from 6 pixels in, each its label's width plus 16.
Image pulldownPicture(Fl_Menu_Bar* bar, Fl_Window* control, const char* title) {
    int x = bar->x() + 6;
    int center = -1;
    for (const Fl_Menu_Item* m = bar->menu(); m && m->label(); m = m->next()) {
        const int width = m->measure(nullptr, bar) + 16;
        if (std::strcmp(m->label(), title) == 0) {
            center = x + width / 2;
        }
        x += width;
    }
    EXPECT_GE(center, 0) << title;
    struct Look {
        Fl_Window* control;
        Image shot;
        int drawnTicks = 0;
        static void poll(void* data) {
            auto* look = static_cast<Look*>(data);
            for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
                // The pull-down, not the title's own small window over the bar.
                if (dynamic_cast<Fl_Menu_Window*>(w) && w->y() > look->control->y() + 10 &&
                    isViewable(w) && ++look->drawnTicks > 5) {
                    look->shot = captureWindow(w);
                    runCommand("xdotool key Escape");
                    return;
                }
            }
            Fl::repeat_timeout(0.02, poll, data);
        }
    } look{control, {}};
    Fl::add_timeout(0.02, Look::poll, &look);
    runCommand("xdotool mousemove --sync --window " + xWindowId(control) + " " +
               std::to_string(center) + " " + std::to_string(bar->y() + bar->h() / 2) + " click 1");
    EXPECT_TRUE(waitFor([&] { return look.shot.width > 0 && Fl::grab() == nullptr; }, 10)) << title;
    Fl::remove_timeout(Look::poll, &look);
    return std::move(look.shot);
}

// The widest run of columns without ink inside each line of text of a menu picture, top line
// first. Ink is any dark pixel away from the 4-pixel frame; rows of ink at most 2 blank rows
// apart belong to one line (an underlined letter's underline stays with its line).
std::vector<int> widestGapPerLine(const Image& shot) {
    const auto ink = [&](int x, int y) {
        const unsigned char* rgb = pixelAt(shot, x, shot.height - 1 - y);
        return std::max({rgb[0], rgb[1], rgb[2]}) < 96;
    };
    std::vector<std::pair<int, int>> lines;  // first and last row
    for (int y = 4; y < shot.height - 4; ++y) {
        bool any = false;
        for (int x = 4; x < shot.width - 4 && !any; ++x) {
            any = ink(x, y);
        }
        if (!any) {
            continue;
        }
        if (!lines.empty() && y - lines.back().second <= 3) {
            lines.back().second = y;
        } else {
            lines.push_back({y, y});
        }
    }
    std::vector<int> gaps;
    for (const auto& [top, bottom] : lines) {
        int widest = 0, run = 0;
        bool started = false;
        for (int x = 4; x < shot.width - 4; ++x) {
            bool column = false;
            for (int y = top; y <= bottom && !column; ++y) {
                column = ink(x, y);
            }
            if (column) {
                if (started) {
                    widest = std::max(widest, run);
                }
                started = true;
                run = 0;
            } else {
                ++run;
            }
        }
        gaps.push_back(widest);
    }
    return gaps;
}

// Every menu item has a shortcut, drawn at the right of the pull-down: a clear space (at least
// one font size) separates each label from it, check-box items included.
TEST_F(GraphicalUITest, MenuLabelsStandClearOfTheirShortcuts) {
    struct Menu {
        const char* title;
        size_t items;
    } menus[] = {{"&File", 5}, {"&Help", 1}, {"&View", 1}};
    for (const Menu& menu : menus) {
        SCOPED_TRACE(menu.title);
        const Image shot = pulldownPicture(ui->menuBar, ui->mainWindow.get(), menu.title);
        writeImage(outputPath(std::string("menu_") + (menu.title + 1) + ".png"), shot.pixels.get(),
                   shot.width, shot.height, ".png", 95);
        const std::vector<int> gaps = widestGapPerLine(shot);
        ASSERT_EQ(gaps.size(), menu.items);
        for (size_t line = 0; line < gaps.size(); ++line) {
            EXPECT_GE(gaps[line], FL_NORMAL_SIZE) << "line " << line;
        }
    }
}

// Renders through the window with its controls and compares the screenshot of the image
// window with the batch renderer's file for the same settings.
struct RenderCase {
    const char* name;
    int size, depth;
    bool antialias, bsp;
    int threads;
    const char* batchOptions;
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class RenderMatchesBatch : public GraphicalUITest,
                           public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderMatchesBatch, ScreenshotEqualsTheBatchImage) {
    const RenderCase& c = GetParam();
    load("gui_scene.ray");
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <gui_scene.ray>");
    set(ui->sizeSlider, c.size);
    set(ui->depthSlider, c.depth);
    set(ui->antialiasButton, c.antialias);
    set(ui->bspButton, c.bsp);
    set(ui->threadsSlider, c.threads);
    render();

    // The camera's aspect ratio is 1.5.
    const int height = static_cast<int>(c.size / 1.5 + 0.5);
    waitForXWindowSize(ui->imageWindow.get(), c.size, height);
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    const Image shot = screenshot(std::string("render_") + c.name + ".png");
    const Image expected =
        batchRender("gui_scene.ray", c.batchOptions, std::string("batch_") + c.name + ".png");
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    EXPECT_EQ(differingPixels(shot, expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RenderMatchesBatch,
    ::testing::Values(RenderCase{"plain", 120, 0, false, true, 4, "-w 120"},
                      RenderCase{"deep_antialiased", 100, 3, true, false, 7, "-w 100 -r 3 -a -B"}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// A render keeps the settings it started with: controls changed while it runs apply to the
// next render, and the picture is the one the batch renderer makes with the first settings.
TEST_F(GraphicalUITest, SettingsChangedDuringARenderApplyToTheNext) {
    loadSlowRender(64, 2);
    DuringRender during(ui, [] {
        set(ui->depthSlider, 0);
        set(ui->antialiasButton, false);
        set(ui->bspButton, true);
    });
    render();
    ASSERT_TRUE(during.ran);
    EXPECT_EQ(ui->depth, 0);  // for the next render

    const int height = static_cast<int>(64 / 1.5 + 0.5);
    waitForXWindowSize(ui->imageWindow.get(), 64, height);
    const Image shot = screenshot("settings_kept.png");
    const Image expected =
        batchRender("heavy_scene.ray", "-w 64 -r 10 -a -B", "batch_settings_kept.png");
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    EXPECT_EQ(differingPixels(shot, expected), 0);
}

TEST_F(GraphicalUITest, StopPartWayLeavesTheTopBlackAndRestoresTheTitle) {
    loadSlowRender(300, 1);
    int rowsWhenStopped = 0;
    bool renderReturnedAtOnce = false;
    DuringRender during(ui, [&] {
        // Render pressed during a render is ignored: the nested call returns at once.
        press(ui->renderButton);
        renderReturnedAtOnce = ui->isRendering();
        press(ui->stopButton);
        rowsWhenStopped = ui->nextRow;
    });
    render();

    ASSERT_TRUE(during.ran);
    EXPECT_TRUE(renderReturnedAtOnce);
    EXPECT_TRUE(std::regex_match(during.progressTitle, std::regex(R"(\(\d+%\) Rendered Image)")))
        << during.progressTitle;
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    EXPECT_FALSE(ui->stopRequested);
    // Stopped: at most one more run was handed out after the stop.
    EXPECT_LT(ui->nextRow, ui->renderHeight);
    EXPECT_LE(ui->nextRow, rowsWhenStopped + 1);

    const Image pixels = buffer();
    ASSERT_EQ(pixels.width, 300);
    ASSERT_EQ(pixels.height, 200);
    EXPECT_FALSE(isBlack(pixelAt(pixels, 0, 0)));
    for (int i = 0; i < pixels.width; ++i) {
        ASSERT_TRUE(isBlack(pixelAt(pixels, i, pixels.height - 1))) << "column " << i;
    }
    const Image shot = screenshot("stopped.png");
    EXPECT_EQ(differingPixels(shot, pixels), 0);
}

// A user who presses Render and then just waits sees the progress: with no input at all, each
// tick of the render loop reaches the X server. A thread watches the image window over a
// connection of its own while this thread is inside the Render callback, which is then the
// only code handling events. Once it has seen a progress title and the picture growing (or
// after a generous limit) the watcher ends the render through the workers' stop flag.
// One refresh alone proves little: the set-up's own window changes leave an event behind
// for the first tick; later ticks find none.
TEST_F(GraphicalUITest, ProgressReachesTheScreenWithoutInput) {
    loadSlowRender(300, 1);
    // Shown and settled at the render's size first (and on top, so that the server holds its
    // pixels): no event is left for the render loop.
    ui->imageWindow->show();
    ASSERT_TRUE(waitFor([] { return isViewable(ui->imageWindow.get()); }));
    waitForXWindowSize(ui->imageWindow.get(), 300, 200);
    waitFor([] { return false; }, 0.5);

    ServerView server(ui->imageWindow.get());
    std::string progressTitle;  // a title the server had during the render
    Image first, later;         // pictures the server had during the render, partly traced
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto pastDeadline = [&] { return std::chrono::steady_clock::now() >= deadline; };
        while (!ui->rendering && !pastDeadline()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while ((progressTitle.empty() || !later.pixels) && !pastDeadline()) {
            const std::string title = server.title();
            Image shot = server.capture();
            if (!ui->rendering) {
                break;  // what was read may come from after the render
            }
            if (std::regex_match(title, std::regex(R"(\(\d+%\) Rendered Image)"))) {
                progressTitle = title;
            }
            // Traced rows at the bottom, the top row still black as the set-up drew it.
            if (shot.width == 300 && shot.height == 200 && !rowIsBlack(shot, 0) &&
                rowIsBlack(shot, 199)) {
                if (!first.pixels) {
                    first = std::move(shot);
                } else if (blackPixels(shot) < blackPixels(first)) {
                    later = std::move(shot);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ui->stopRequested = true;
    });
    press(ui->renderButton);
    watcher.join();

    EXPECT_FALSE(ui->isRendering());
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    EXPECT_FALSE(progressTitle.empty()) << "no progress title reached the server";
    ASSERT_TRUE(first.pixels) << "no partly traced picture reached the server";
    ASSERT_TRUE(later.pixels) << "the picture on the server stopped growing during the render";
    writeImage(outputPath("progress_on_screen.png"), later.pixels.get(), later.width, later.height,
               ".png", 95);
    // What the server showed are traced pixels: every one that is not black has the colour the
    // buffer ended with.
    const Image pixels = buffer();
    ASSERT_EQ(pixels.width, 300);
    ASSERT_EQ(pixels.height, 200);
    for (const Image* shown : {&first, &later}) {
        for (int j = 0; j < pixels.height; ++j) {
            for (int i = 0; i < pixels.width; ++i) {
                if (!isBlack(pixelAt(*shown, i, j))) {
                    ASSERT_EQ(std::memcmp(pixelAt(*shown, i, j), pixelAt(pixels, i, j), 3), 0)
                        << i << ", " << j;
                }
            }
        }
    }
}

TEST_F(GraphicalUITest, SizeDuringRenderStopsTheWorkersThenResizes) {
    loadSlowRender(150, 3);
    Image afterSize;
    DuringRender during(ui, [&] {
        set(ui->sizeSlider, 240);
        // The workers have left: nothing writes the buffer from here on.
        afterSize = buffer();
    });
    render();
    ASSERT_TRUE(during.ran);

    const Image pixels = buffer();
    ASSERT_EQ(pixels.width, 150);  // the old buffer stays until the next render or probe
    ASSERT_EQ(pixels.height, 100);
    EXPECT_EQ(differingPixels(afterSize, pixels), 0);
    EXPECT_FALSE(tracer->bufferReady);
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");

    // The window took the new size and shows the old picture from its lower-left corner on
    // the grey background.
    waitForXWindowSize(ui->imageWindow.get(), 240, 160);
    const Image shot = screenshot("resized_during_render.png");
    for (int j = 0; j < pixels.height; j += 7) {
        for (int i = 0; i < pixels.width; i += 7) {
            ASSERT_EQ(std::memcmp(pixelAt(shot, i, j), pixelAt(pixels, i, j), 3), 0)
                << i << ", " << j;
        }
    }
    for (const auto& [i, j] : {std::pair{239, 159}, {239, 0}, {0, 159}, {150, 100}}) {
        const unsigned char* grey = pixelAt(shot, i, j);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(grey[c], 0.7 * 255, 1) << i << ", " << j;
        }
    }
}

TEST_F(GraphicalUITest, SizeFollowsTheCameraAspectRatio) {
    load("aspect_two.ray");
    set(ui->sizeSlider, 300);
    EXPECT_EQ(ui->size, 300);
    EXPECT_EQ(ui->imageWindow->w(), 300);
    EXPECT_EQ(ui->imageWindow->h(), 150);
    render();
    waitForXWindowSize(ui->imageWindow.get(), 300, 150);
    set(ui->sizeSlider, 101);
    waitForXWindowSize(ui->imageWindow.get(), 101, 51);  // 101 / 2 + 0.5 = 51
}

TEST_F(GraphicalUITest, ProbeRetracesThePixelUnderThePointer) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    render();
    set(ui->sizeSlider, 150);  // window 150 x 100; the buffer is not ready for it
    waitForXWindowSize(ui->imageWindow.get(), 150, 100);
    ASSERT_FALSE(tracer->bufferReady);

    const std::optional<std::string> out = probeAt(10, 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->rfind("Tracing ray at 10, 89\n", 0), 0u) << *out;
    EXPECT_NE(out->find("Debugging the Phong code (or lack thereof...)"), std::string::npos)
        << *out;

    // The first click after a size change clears the image to the window's size: only the
    // probed pixel is drawn, with the colour the batch renderer gives it.
    const Image pixels = buffer();
    ASSERT_EQ(pixels.width, 150);
    ASSERT_EQ(pixels.height, 100);
    const Image expected = batchRender("gui_scene.ray", "-w 150", "batch_probe.png");
    for (int j = 0; j < pixels.height; ++j) {
        for (int i = 0; i < pixels.width; ++i) {
            if (i == 10 && j == 89) {
                EXPECT_EQ(std::memcmp(pixelAt(pixels, i, j), pixelAt(expected, i, j), 3), 0);
            } else {
                ASSERT_TRUE(isBlack(pixelAt(pixels, i, j))) << i << ", " << j;
            }
        }
    }
    // The log holds the pixel's rays: first the primary ray through its lower-left corner.
    EXPECT_TRUE(logStartsWithPrimaryRayOf(10, 89, 150, 100));
    const Image shot = screenshot("probed.png");
    EXPECT_EQ(std::memcmp(pixelAt(shot, 10, 89), pixelAt(expected, 10, 89), 3), 0);
}

// View > Show Cost Map (Alt+C) switches the image window between the picture and the batch
// renderer's cost map of the same settings, titled "Cost Map", with the scale the batch renderer
// prints shown in the control window's notes. The probe also prints the pixel's counts; the
// notes show the last probe's lines as printed.
TEST_F(GraphicalUITest, CostMapToggleAndProbeCounts) {
    const Fl_Menu_Item* item = ui->menuBar->find_item("&View/Show &Cost Map");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), FL_ALT + 'c');
    EXPECT_TRUE(item->checkbox());
    EXPECT_FALSE(item->value());

    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    set(ui->depthSlider, 2);
    render();
    waitForXWindowSize(ui->imageWindow.get(), 120, 80);
    const Image picture =
        batchRender("gui_scene.ray", "-w 120 -r 2 --cost-map costmap_batch.png 2> costmap.txt",
                    "costmap_picture.png");
    const std::optional<Image> map = readImage(outputPath("costmap_batch.png"));
    ASSERT_TRUE(map.has_value());
    const std::string printed = fileBytes(outputPath("costmap.txt"));
    const size_t scaleAt = printed.find("Cost map: ");
    ASSERT_NE(scaleAt, std::string::npos) << printed;
    const std::string scale = printed.substr(scaleAt, printed.find('\n', scaleAt) + 1 - scaleAt);
    const auto toggle = [] {
        return runCommand("xdotool mousemove --window " + xWindowId(ui->mainWindow.get()) +
                          " 175 150 key alt+c");
    };
    const auto shows = [](const Image& expected, const char* name) {
        return waitFor([&] { return differingPixels(screenshot(name), expected) == 0; }, 10);
    };
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitFor([&] { return item->value() != 0; }, 10));
    EXPECT_TRUE(shows(*map, "costmap_shown.png"));
    EXPECT_STREQ(ui->imageWindow->label(), "Cost Map");
    EXPECT_EQ(ui->imageNotes->text(), scale);
    ASSERT_EQ(toggle(), 0);
    ASSERT_TRUE(waitFor([&] { return item->value() == 0; }, 10));
    EXPECT_TRUE(shows(picture, "costmap_hidden.png"));
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    EXPECT_EQ(ui->imageNotes->text(), "");

    const std::optional<std::string> out = probeAt(10, 10);
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("\nPixel counts: 1 camera, "), std::string::npos) << *out;
    EXPECT_EQ(ui->imageNotes->text(), *out);

    // The map asked for again: its scale first, then the probe's lines.
    ui->menuBar->picked(item);
    EXPECT_STREQ(ui->imageWindow->label(), "Cost Map");
    EXPECT_EQ(ui->imageNotes->text(), scale + *out);
    // A (slow) render while it is shown: the progress before "Cost Map", which it keeps.
    loadSlowRender(120, 1);
    std::string during;
    DuringRender look(ui, [&] {
        during = ui->imageWindow->label();
        press(ui->stopButton);
    });
    render();
    EXPECT_TRUE(std::regex_match(during, std::regex(R"(\(\d+%\) Cost Map)"))) << during;
    EXPECT_STREQ(ui->imageWindow->label(), "Cost Map");
    // Once the buffer no longer fits the map (a probe after a size change starts a new
    // buffer), the picture shows again under its own title, without the scale.
    set(ui->sizeSlider, 90);
    const std::optional<std::string> after = probeAt(5, 5);
    ASSERT_TRUE(after);
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    EXPECT_EQ(ui->imageNotes->text(), *after);
    ui->menuBar->picked(item);  // off again for the tests that follow
}

TEST_F(GraphicalUITest, DragPastTheEdgeProbesTheLastColumnAndBottomRow) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 150);
    render();
    const std::string window = xWindowId(ui->imageWindow.get());
    testing::internal::CaptureStdout();
    // Press, then drag far past the right and bottom edges, then release; each step waits
    // until the ray log shows the pixel it probes.
    runCommand("xdotool mousemove --sync --window " + window + " 20 20 mousedown 1");
    const bool pressed = waitFor([] { return logStartsWithPrimaryRayOf(20, 79, 150, 100); });
    runCommand("xdotool mousemove --sync --window " + window + " 400 400");
    const bool dragged = waitFor([] { return logStartsWithPrimaryRayOf(149, 0, 150, 100); });
    runCommand("xdotool mouseup 1");
    waitFor([] { return Fl::pushed() == nullptr; });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dragged);
    EXPECT_EQ(out.rfind("Tracing ray at 20, 79\n", 0), 0u) << out;
    const std::string last = "Tracing ray at 149, 0\n";
    EXPECT_NE(out.find(last), std::string::npos) << out;
    EXPECT_EQ(out.find("Tracing ray at", out.find(last) + 1), std::string::npos) << out;
}

TEST_F(GraphicalUITest, ProbeDuringRenderIsIgnored) {
    loadSlowRender(150, 1);
    testing::internal::CaptureStdout();
    bool pressed = false;
    DuringRender during(ui, [&] {
        // A real press on the image window; stop once the window has received it.
        runCommand("xdotool mousemove --sync --window " + xWindowId(ui->imageWindow.get()) +
                   " 5 5 mousedown 1");
        pressed = waitFor([] { return Fl::pushed() == ui->imageWindow.get(); });
        press(ui->stopButton);
    });
    render();
    runCommand("xdotool mouseup 1");
    waitFor([] { return Fl::pushed() == nullptr; });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(during.ran);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(out.find("Tracing ray at"), std::string::npos) << out;
    EXPECT_TRUE(tracer->getScene()->rayLog.empty());
}

TEST_F(GraphicalUITest, SaveWritesTheFormatOfTheChosenFilter) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    render();
    const Image pixels = buffer();

    // PNG filter: a PNG file holding exactly the buffer.
    const std::string png = outputPath("saved.png");
    std::filesystem::remove(png);
    ui->saveImageFile(png, 0);
    EXPECT_EQ(fileBytes(png).substr(0, 4), "\x89PNG");
    std::optional<Image> back = readImage(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(differingPixels(*back, pixels), 0);

    // "All Files": JPEG at quality 95 without asking, whatever the name says.
    const std::string allFiles = outputPath("all_files.png");
    std::filesystem::remove(allFiles);
    {
        ModalCloser closer;
        ui->saveImageFile(allFiles, 2);
        EXPECT_TRUE(closer.closed.empty());
    }
    const std::string allBytes = fileBytes(allFiles);
    EXPECT_EQ(allBytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(firstQuantisationValue(allBytes), 2);  // quality 95
}

// The quality dialog, driven through the X server: the quality typed in reaches the file. A
// name ending in .jpg or .jpeg saved with the PNG filter is saved the same way: the name was
// meant, the filter merely left at its first entry.
TEST_F(GraphicalUITest, JpegFilterAsksForTheQuality) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    render();

    struct Case {
        const char* name;
        int filter;
    } cases[] = {{"quality_50.jpg", 1}, {"png_filter_50.JPEG", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpeg = outputPath(c.name);
        std::filesystem::remove(jpeg);
        std::string dialogTitle;
        int dialogWidth = 0, dialogHeight = 0;
        struct Driver {
            std::function<void()> act;
            static void poll(void* data) {
                Fl_Window* dialog = Fl::modal();
                if (dialog && dialog->shown() && isViewable(dialog)) {
                    static_cast<Driver*>(data)->act();
                    return;
                }
                Fl::repeat_timeout(0.02, poll, data);
            }
        } driver{[&] {
            Fl_Window* dialog = Fl::modal();
            dialogTitle = dialog->label();
            serverSize(dialog, dialogWidth, dialogHeight);
            const std::string id = xWindowId(dialog);
            // Select the field's "95", type 50, press Ok.
            runCommand("xdotool mousemove --sync --window " + id + " 100 40 click --repeat 2 1 " +
                       "type --window " + id + " 50");
            runCommand("xdotool mousemove --sync --window " + id + " 100 70 click 1");
        }};
        Fl::add_timeout(0.02, Driver::poll, &driver);
        ui->saveImageFile(jpeg, c.filter);
        Fl::remove_timeout(Driver::poll, &driver);

        EXPECT_EQ(dialogTitle, "Enter JPEG quality setting");
        EXPECT_EQ(dialogWidth, 200);
        EXPECT_EQ(dialogHeight, 100);
        const std::string bytes = fileBytes(jpeg);
        EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
        EXPECT_EQ(firstQuantisationValue(bytes), 16);  // quality 50

        // Read back: the same picture, up to the losses of JPEG.
        const Image pixels = buffer();
        std::optional<Image> back = readImage(jpeg);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->width, pixels.width);
        ASSERT_EQ(back->height, pixels.height);
        double difference = 0;
        for (int i = 0; i < pixels.width * pixels.height * 3; ++i) {
            difference += std::abs(back->pixels[i] - pixels.pixels[i]);
        }
        EXPECT_LT(difference / (pixels.width * pixels.height * 3), 6.0);
    }
}

TEST_F(GraphicalUITest, ClosingTheQualityWindowCancelsTheSave) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    render();
    const std::string jpeg = outputPath("cancelled.jpg");
    std::filesystem::remove(jpeg);
    ModalCloser closer;
    ui->saveImageFile(jpeg, 1);
    ASSERT_EQ(closer.closed.size(), 1u);
    EXPECT_EQ(closer.closed[0], "Enter JPEG quality setting|Ok");
    EXPECT_FALSE(std::filesystem::exists(jpeg));
}

TEST_F(GraphicalUITest, SaveReportsAFileThatCannotBeWritten) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    render();
    ModalCloser closer;
    ui->saveImageFile("/nonexistent-directory/x.png", 0);
    ASSERT_EQ(closer.closed.size(), 1u);
    EXPECT_NE(closer.closed[0].find("Unable to write image file '/nonexistent-directory/x.png'."),
              std::string::npos)
        << closer.closed[0];
}

// Save Image follows the same rules as the batch program for every kind of target: links are
// followed, devices and pipes written in place, a replaced file keeps its permissions, and a
// failure is one alert.
TEST_F(GraphicalUITest, SaveNeverHarmsWhatThePathNames) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 64);
    render();
    for (const OutputTarget& row : outputTargets()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        PreparedOutputTarget target(row, dir.path());
        ModalCloser closer;
        ui->saveImageFile(target.path().string(), 0);
        EXPECT_EQ(closer.closed.size(), row.succeeds ? 0u : 1u);
        if (!row.succeeds && !closer.closed.empty()) {
            EXPECT_NE(closer.closed[0].find("Unable to write image file '" +
                                            target.path().string() + "'."),
                      std::string::npos)
                << closer.closed[0];
        }
        target.check(closer.closed.empty());
    }
}

TEST_F(GraphicalUITest, FailedLoadsAreReportedAndTitled) {
    load("gui_scene.ray");
    ModalCloser closer;

    // A file that cannot be opened: reported, titled not loaded, the old scene stays.
    const std::string missing = dataPath("no_such_scene.ray");
    ui->loadSceneFile(missing);
    ASSERT_EQ(closer.closed.size(), 1u);
    EXPECT_NE(closer.closed[0].find("Error: couldn't read scene file " + missing),
              std::string::npos)
        << closer.closed[0];
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <Not Loaded>");
    EXPECT_TRUE(tracer->hasScene());

    // A syntax error: reported with the file's name, no scene left, and Render does nothing.
    ui->loadSceneFile(dataPath("syntax_error.ray"));
    ASSERT_EQ(closer.closed.size(), 2u);
    EXPECT_NE(closer.closed[1].find("The scene file '" + dataPath("syntax_error.ray") +
                                    "' could not be loaded:\n\n# "),
              std::string::npos)
        << closer.closed[1];
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <Not Loaded>");
    EXPECT_FALSE(tracer->hasScene());
    ui->imageWindow->hide();
    tracer->bufferReady = false;
    press(ui->renderButton);
    EXPECT_FALSE(ui->imageWindow->shown());
    EXPECT_FALSE(tracer->bufferReady);  // no buffer was sized

    // A misspelt keyword: the alert names the keyword after the message, as ray does.
    TempDir dir;
    ui->loadSceneFile(dir.write("misspelt.ray", "QOV-raytracer 1.1\npointlight { }\n").string());
    ASSERT_EQ(closer.closed.size(), 3u);
    EXPECT_NE(closer.closed[2].find("Line 2: syntax error: Expected: geometry, camera, or light "
                                    "information\nDid you mean 'point_light'?"),
              std::string::npos)
        << closer.closed[2];

    // Loading again works and marks the debugging view's image stale.
    ui->debugWindow->imageStale = false;
    load("gui_scene.ray");
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <gui_scene.ray>");
    EXPECT_TRUE(ui->debugWindow->imageStale);
}

// Save Image never writes over the scene file, whatever spelling or link names it, and writes
// nothing instead; another file with the same text is no scene file.
TEST_F(GraphicalUITest, SaveRefusesToOverwriteTheSceneFile) {
    TempDir dir;
    const std::filesystem::path folder = dir.path();
    const std::string scene = (folder / "scene.ray").string();
    std::filesystem::copy_file(dataPath("gui_scene.ray"), scene);
    std::filesystem::create_hard_link(scene, folder / "hard.png");
    std::filesystem::create_symlink(scene, folder / "soft.png");
    std::filesystem::create_directory(folder / "sub");
    ui->loadSceneFile(scene);
    set(ui->sizeSlider, 64);
    render();
    const std::string sceneText = fileBytes(scene);
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();

    struct Case {
        const char* name;
        std::string path;
        int filter;
    } cases[] = {
        {"the same path", scene, 0},
        {"another spelling", (folder / "sub" / ".." / "." / "scene.ray").string(), 0},
        {"a relative path", std::filesystem::relative(scene).string(), 0},
        {"a hard link", (folder / "hard.png").string(), 0},
        {"a symbolic link", (folder / "soft.png").string(), 0},
        {"the JPEG filter, refused before the quality is asked", scene, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalCloser closer;
        ui->saveImageFile(c.path, c.filter);
        ASSERT_EQ(closer.closed.size(), 1u);
        EXPECT_NE(
            closer.closed[0].find("The image '" + c.path + "' would overwrite the scene file '" +
                                  scene + "': choose another name."),
            std::string::npos)
            << closer.closed[0];
        EXPECT_EQ(fileBytes(scene), sceneText);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "soft.png"));
        EXPECT_EQ(std::filesystem::hard_link_count(scene), 2u);
        EXPECT_EQ(entries(), before);
    }

    // A copy of the scene is another file: written as asked.
    const std::string copy = (folder / "copy.ray").string();
    std::filesystem::copy_file(scene, copy);
    {
        ModalCloser closer;
        ui->saveImageFile(copy, 0);
        EXPECT_TRUE(closer.closed.empty());
    }
    EXPECT_EQ(fileBytes(copy).substr(0, 4), "\x89PNG");

    // A file that cannot be opened leaves the scene loaded, and its file still protected.
    {
        ModalCloser closer;
        ui->loadSceneFile((folder / "missing.ray").string());
        ASSERT_TRUE(tracer->hasScene());
        ui->saveImageFile(scene, 0);
        ASSERT_EQ(closer.closed.size(), 2u);
        EXPECT_NE(closer.closed[1].find("would overwrite the scene file '" + scene + "'"),
                  std::string::npos)
            << closer.closed[1];
    }
    EXPECT_EQ(fileBytes(scene), sceneText);
}

// Answers the next file dialog titled `title` through the X server once it shows: with the
// pointer over it, runs the xdotool `actions` (may be empty), then presses Return. A dialog still
// showing 10 seconds later did not take the answer: it is cancelled with Escape, so that the test
// fails instead of hanging. Runs on a thread of its own, as the dialog runs its own event loop on
// the main thread.
//
// Searches are retried rather than left to `--sync`: while the toolkit makes and drops windows,
// a search can meet a window that is already gone, and xdotool then dies of the X error, finding
// nothing. So the dialog counts as gone only when two searches in a row find nothing.
class DialogAnswer {
public:
    DialogAnswer(const std::string& title, const std::string& actions)
        : answering([title, actions] {
              runCommand("title=" + quoted("^" + title + "$") + "\n" + R"sh(
find() { xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1; }
gone() { [ -z "$(find)" ] && sleep 0.1 && [ -z "$(find)" ]; }
id=
for i in $(seq 300); do id=$(find); [ -n "$id" ] && break; sleep 0.1; done
[ -n "$id" ] || exit 0
xdotool mousemove --window "$id" 300 300 )sh" +
                         actions + R"sh(
xdotool key Return
for i in $(seq 50); do gone && exit 0; sleep 0.2; done
for i in $(seq 10); do gone && exit 0; xdotool key Escape; sleep 0.2; done
)sh");
          }) {}
    ~DialogAnswer() { answering.join(); }

private:
    std::thread answering;
};

// The dialogs open beside the user's files, not on the toolkit's "Recently Used" list: Open
// Scene in the current scene's folder; Save Image where the last image went (else in the scene's
// folder), proposing the scene's name as a PNG file. The real dialogs, answered by keystrokes: a
// bare name or Return lands in the folder the dialog started in.
TEST_F(GraphicalUITest, FileDialogsStartBesideTheScene) {
    TempDir dir;
    const std::filesystem::path scenes = dir.path() / "scenes";
    const std::filesystem::path images = dir.path() / "images";
    std::filesystem::create_directories(scenes);
    std::filesystem::create_directories(images);
    std::filesystem::copy_file(dataPath("gui_scene.ray"), scenes / "showcase.ray");
    std::filesystem::copy_file(dataPath("aspect_two.ray"), scenes / "other.ray");
    ui->loadSceneFile((scenes / "showcase.ray").string());
    set(ui->sizeSlider, 64);
    render();
    ui->lastImageFolder.clear();  // as if no image had been saved yet (the tests share a window)

    struct Step {
        const char* menu;
        std::string typed;               // typed into the dialog before Return; "" for none
        std::filesystem::path startsIn;  // the folder the dialog is given
        std::string proposed;            // the file name it is given; "" for none
        std::filesystem::path chosen;    // the path it returns
        const char* title;               // the control window's title afterwards
    } steps[] = {
        {"&File/&Load Scene...", "other.ray", scenes, "", scenes / "other.ray", "Ray <other.ray>"},
        {"&File/&Save Image...", "", scenes, "other.png", scenes / "other.png", "Ray <other.ray>"},
        {"&File/&Save Image...", (images / "first.png").string(), scenes, "other.png",
         images / "first.png", "Ray <other.ray>"},
        {"&File/&Save Image...", "", images, "other.png", images / "other.png", "Ray <other.ray>"},
        {"&File/&Load Scene...", "showcase.ray", scenes, "", scenes / "showcase.ray",
         "Ray <showcase.ray>"},
        {"&File/&Save Image...", "", images, "showcase.png", images / "showcase.png",
         "Ray <showcase.ray>"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.menu) + " -> " + step.chosen.string());
        const bool saving = std::strstr(step.menu, "Save") != nullptr;
        // The save dialog's name field has the keyboard focus from the start; the open dialog
        // needs a click into its list first, then Ctrl+L opens its field for a name.
        std::string actions;
        if (!step.typed.empty()) {
            actions = std::string(saving ? "key ctrl+a" : "click 1 key ctrl+l") + " type " +
                      quoted(step.typed);
        }
        {
            DialogAnswer answer(saving ? "Save Image" : "Open Scene", actions);
            chooseMenu(step.menu);
        }
        ASSERT_TRUE(ui->fileChooser);
        const char* directory = ui->fileChooser->directory();
        const char* proposed = ui->fileChooser->preset_file();
        EXPECT_EQ(std::string(directory ? directory : ""), step.startsIn.string());
        EXPECT_EQ(std::string(proposed ? proposed : ""), step.proposed);
        const char* chosen = ui->fileChooser->filename();
        ASSERT_EQ(std::string(chosen ? chosen : ""), step.chosen.string());
        EXPECT_STREQ(ui->mainWindow->label(), step.title);
        if (saving) {
            EXPECT_EQ(fileBytes(step.chosen.string()).substr(0, 4), "\x89PNG");
        }
    }
}

// Looks at the first alert box the code under test opens: once it has been drawn, keeps its
// message widget (the one with the longest label: the others are the icon and the button) and a
// screenshot, then closes it like a window manager.
class AlertLook {
public:
    AlertLook() { Fl::add_timeout(0.02, poll, this); }
    ~AlertLook() { Fl::remove_timeout(poll, this); }

    bool seen = false;
    std::string text;
    Fl_Font font = FL_HELVETICA;
    int left = 0, top = 0, width = 0, height = 0;  // the message widget in the window
    Image shot;                                    // the whole alert box

private:
    static void poll(void* data) {
        auto* self = static_cast<AlertLook*>(data);
        Fl_Window* modal = Fl::modal();
        // A few ticks after it is viewable, its expose has been handled.
        if (modal && isViewable(modal) && ++self->viewableTicks > 5) {
            Fl_Widget* message = nullptr;
            for (int i = 0; i < modal->children(); ++i) {
                const char* label = modal->child(i)->label();
                if (label && (!message || std::strlen(label) > std::strlen(message->label()))) {
                    message = modal->child(i);
                }
            }
            if (message) {
                self->text = message->label();
                self->font = message->labelfont();
                self->left = message->x();
                self->top = message->y();
                self->width = message->w();
                self->height = message->h();
            }
            self->shot = captureWindow(modal);
            self->seen = true;
            closeLikeAWindowManager(modal);
            return;
        }
        Fl::repeat_timeout(0.02, poll, data);
    }
    int viewableTicks = 0;
};

// The horizontal extent of the dark pixels of each line of text in the alert's message widget,
// top line first: runs of rows holding dark pixels, on the light grey of the box.
struct InkLine {
    int left, right;
};
std::vector<InkLine> inkLines(const AlertLook& look) {
    std::vector<InkLine> lines;
    bool inLine = false;
    for (int y = look.top; y < look.top + look.height; ++y) {
        InkLine row{look.shot.width, -1};
        for (int x = look.left; x < look.left + look.width; ++x) {
            const unsigned char* rgb = pixelAt(look.shot, x, look.shot.height - 1 - y);
            if (std::max({rgb[0], rgb[1], rgb[2]}) < 96) {
                row.left = std::min(row.left, x);
                row.right = std::max(row.right, x);
            }
        }
        const bool ink = row.right >= 0;
        if (ink && !inLine) {
            lines.push_back(row);
        } else if (ink) {
            lines.back().left = std::min(lines.back().left, row.left);
            lines.back().right = std::max(lines.back().right, row.right);
        }
        inLine = ink;
    }
    return lines;
}

// A syntax error quotes the source line and puts a caret under the offending token, counting
// characters: the alert names the file and shows the text literally in a fixed-width font, so
// that the caret stands under the token on screen. Here the token W follows an "@" (which a
// label would take for a symbol, dropping the rest of the line) and a run of wide letters
// (which in a proportional font would push W far to the right of the caret).
TEST_F(GraphicalUITest, AlertNamesTheFileAndItsCaretPointsAtTheToken) {
    TempDir dir;
    const std::string source = "sphere { name = \"@" + std::string(20, 'M') + "\"; W";
    const std::string scene =
        dir.write("wide.ray", "QOV-raytracer 1.1\n" + source + "\n}\n").string();
    AlertLook look;
    EXPECT_FALSE(ui->loadSceneFile(scene));
    ASSERT_TRUE(look.seen);
    EXPECT_EQ(look.font, FL_COURIER);

    // The text as the tracer wrote it, after a line naming the file: "# " and the line, an
    // empty line, the caret under W. The label doubles "@" to draw it as itself.
    const std::string quotedLine = "# " + source;
    const std::string caretLine = std::string(quotedLine.size() - 1, ' ') + "^";
    std::string labelLine = quotedLine;
    labelLine.insert(labelLine.find('@'), "@");
    EXPECT_EQ(look.text.rfind("The scene file '" + scene + "' could not be loaded:\n\n" +
                                  labelLine + "\n\n" + caretLine + "\n",
                              0),
              0u)
        << look.text;

    // On screen: every character takes the same advance, so W, the quoted line's last
    // character, covers its last advance; the caret's middle lies there. Lines of ink: the
    // file's, the quoted line, the caret, the reason.
    const std::vector<InkLine> lines = inkLines(look);
    ASSERT_GE(lines.size(), 3u);
    const InkLine& line = lines[1];
    const InkLine& caret = lines[2];
    const double advance = double(line.right + 1 - line.left) / quotedLine.size();
    const double caretMiddle = (caret.left + caret.right) / 2.0;
    EXPECT_GT(caretMiddle, line.right + 1 - advance) << "advance " << advance;
    EXPECT_LT(caretMiddle, line.right + 1);
    // The quoted line is drawn whole: as wide as the caret line's characters.
    EXPECT_NEAR(advance, (caret.right + 1 - line.left) / double(caretLine.size()), 0.5);
    writeImage(outputPath("syntax_error_alert.png"), look.shot.pixels.get(), look.shot.width,
               look.shot.height, ".png", 95);
}

TEST_F(GraphicalUITest, ImageTooTallForAWindowIsRefused) {
    load("aspect_two.ray");
    set(ui->sizeSlider, 150);  // 150 x 75
    load("very_tall.ray");     // aspect ratio 0.001: 150 x 150000
    set(ui->sizeSlider, 160);
    EXPECT_EQ(ui->imageWindow->w(), 150);
    EXPECT_EQ(ui->imageWindow->h(), 75);
    ModalCloser closer;
    tracer->bufferReady = false;
    press(ui->renderButton);
    ASSERT_EQ(closer.closed.size(), 1u);
    EXPECT_NE(closer.closed[0].find("Cannot render an image 160 pixels wide with the camera's "
                                    "aspect ratio 0.001000: its height must be 1 to 16384 pixels."),
              std::string::npos)
        << closer.closed[0];
    EXPECT_FALSE(tracer->bufferReady);
    EXPECT_FALSE(ui->isRendering());
}

TEST_F(GraphicalUITest, DebuggingDisplayShowsAndHidesItsWindow) {
    set(ui->debugButton, true);
    EXPECT_TRUE(ui->debugDisplay);
    Fl_Window* window = ui->debugWindow->window();
    ASSERT_TRUE(waitFor([&] { return isViewable(window); }));
    EXPECT_STREQ(window->label(), "Debugging trace");
    int width, height;
    serverSize(window, width, height);
    EXPECT_EQ(width, 386);
    EXPECT_EQ(height, 395);
    set(ui->debugButton, false);
    EXPECT_FALSE(ui->debugDisplay);
    EXPECT_TRUE(waitFor([&] { return !isViewable(window); }));
}

TEST_F(GraphicalUITest, ExitDuringRenderStopsItAndHidesEveryWindow) {
    loadSlowRender(150, 2);
    set(ui->debugButton, true);
    DuringRender during(ui, [] { chooseMenu("&File/&Exit"); });
    press(ui->renderButton);
    ASSERT_TRUE(during.ran);
    EXPECT_FALSE(ui->isRendering());
    EXPECT_LT(ui->nextRow, ui->renderHeight);
    EXPECT_FALSE(ui->imageWindow->shown());
    EXPECT_FALSE(ui->mainWindow->shown());
    EXPECT_FALSE(ui->debugWindow->window()->shown());
    EXPECT_FALSE(Fl::first_window());  // the event loop of run() ends here
}

// Exit and Stop handled by the events of a render's set-up (a timeout queued before Render
// runs there), before any worker has started: no pixel is traced.
TEST_F(GraphicalUITest, ExitDuringSetUpEndsWithoutTracing) {
    load("gui_scene.ray");  // every pixel of a finished render is non-black
    set(ui->sizeSlider, 120);
    set(ui->debugButton, true);
    bool exited = false;
    Fl::add_timeout(
        0,
        [](void* flag) {
            chooseMenu("&File/&Exit");
            *static_cast<bool*>(flag) = true;
        },
        &exited);
    press(ui->renderButton);

    ASSERT_TRUE(exited);
    EXPECT_FALSE(ui->isRendering());
    const Image pixels = buffer();
    ASSERT_EQ(pixels.width, 120);
    ASSERT_EQ(pixels.height, 80);
    EXPECT_EQ(blackPixels(pixels), 120 * 80);
    EXPECT_FALSE(ui->imageWindow->shown());
    EXPECT_FALSE(ui->mainWindow->shown());
    EXPECT_FALSE(ui->debugWindow->window()->shown());
    EXPECT_FALSE(Fl::first_window());
}

TEST_F(GraphicalUITest, StopDuringSetUpStopsThatRenderOnly) {
    load("gui_scene.ray");
    set(ui->sizeSlider, 120);
    bool stopped = false;
    Fl::add_timeout(
        0,
        [](void* flag) {
            press(ui->stopButton);
            *static_cast<bool*>(flag) = true;
        },
        &stopped);
    render();

    ASSERT_TRUE(stopped);
    EXPECT_FALSE(ui->stopRequested);
    EXPECT_STREQ(ui->imageWindow->label(), "Rendered Image");
    Image pixels = buffer();
    ASSERT_EQ(pixels.width, 120);
    ASSERT_EQ(pixels.height, 80);
    EXPECT_EQ(blackPixels(pixels), 120 * 80);
    EXPECT_EQ(blackPixels(screenshot("stopped_in_set_up.png")), 120 * 80);

    // A stop asked for outside a render (as Size and Load do) stays set; the next Render clears
    // it and traces every pixel.
    ui->stopAndWait();
    EXPECT_TRUE(ui->stopRequested);
    render();
    EXPECT_FALSE(ui->stopRequested);
    pixels = buffer();
    EXPECT_EQ(blackPixels(pixels), 0);
    EXPECT_EQ(differingPixels(screenshot("rendered_after_stop.png"), pixels), 0);
}

// ---- The authoring loop: Reload Scene and Watch Scene File ----

// A scene every pixel of which is one colour: a square filling the view, lit by ambient light
// alone. Level 0.2 shows as byte 51, 0.6 as 153.
std::string flatScene(const std::string& colour) {
    return "QOV-raytracer 1.1\n"
           "camera { position = (0, 0, 2); look_at = (0, 0, 0); updir = (0, 1, 0); fov = 45; "
           "aspectratio = 1; }\n"
           "ambient_light { color = (1, 1, 1); }\n"
           "scale(40, square { material = { ambient = (" +
           colour + "); } })\n";
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

class AuthoringLoopTest : public GraphicalUITest {
protected:
    // Writes a flat scene of the colour to `path`, loads it and renders it 64 pixels wide.
    static void renderFlatScene(const std::string& path, const std::string& colour) {
        writeText(path, flatScene(colour));
        ui->loadSceneFile(path);
        set(ui->sizeSlider, 64);
        set(ui->antialiasButton, false);
        render();
    }
    // The ambient colour of the loaded flat scene's square; black without a scene.
    static Vec3 squareAmbient() {
        const Scene* scene = tracer->getScene();
        if (!scene || scene->objects.size() != 1) {
            return {};
        }
        return scene->objects[0]->getMaterial()->ambient.value;
    }

    // The tracer's buffer holds a finished picture of one colour.
    static bool bufferIsFlat(unsigned char r, unsigned char g, unsigned char b) {
        if (ui->isRendering()) {
            return false;
        }
        const unsigned char* pixels;
        int width, height;
        tracer->getBuffer(pixels, width, height);
        if (!pixels || width * height == 0) {
            return false;
        }
        for (int k = 0; k < width * height; ++k) {
            if (pixels[3 * k] != r || pixels[3 * k + 1] != g || pixels[3 * k + 2] != b) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(AuthoringLoopTest, FileMenuOffersReloadAndWatchBetweenTheOthers) {
    struct Item {
        const char* path;
        int shortcut;
    } items[] = {
        {"&File/&Load Scene...", FL_ALT + 'l'}, {"&File/&Reload Scene", FL_ALT + 'r'},
        {"&File/&Save Image...", FL_ALT + 's'}, {"&File/&Watch Scene File", FL_ALT + 'w'},
        {"&File/&Exit", FL_ALT + 'e'},
    };
    int previous = -1;
    for (const Item& item : items) {
        SCOPED_TRACE(item.path);
        const int index = ui->menuBar->find_index(item.path);
        ASSERT_GT(index, previous);
        previous = index;
        EXPECT_EQ(ui->menuBar->menu()[index].shortcut(), item.shortcut);
    }
    const Fl_Menu_Item* watch = ui->menuBar->find_item("&File/&Watch Scene File");
    EXPECT_TRUE(watch->checkbox());
    EXPECT_FALSE(watch->value());  // off at start
}

TEST_F(AuthoringLoopTest, ReloadReadsTheEditedFileWithoutTheChooser) {
    const std::string path = outputPath("reloaded.ray");
    renderFlatScene(path, "0.2, 0.2, 0.2");
    EXPECT_TRUE(bufferIsFlat(51, 51, 51));

    // From the menu: Render then shows the edited scene.
    writeText(path, flatScene("0.6, 0.2, 0.2"));
    chooseMenu("&File/&Reload Scene");
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <reloaded.ray>");
    render();
    EXPECT_TRUE(bufferIsFlat(153, 51, 51));

    // With the keyboard: Alt+R on the control window.
    writeText(path, flatScene("0.2, 0.6, 0.2"));
    // No window manager: the pointer gives the control window the keyboard focus.
    // (The server takes the pointer's move before the key, so the key goes to that window.)
    ASSERT_EQ(runCommand("xdotool mousemove --window " + xWindowId(ui->mainWindow.get()) +
                         " 175 150 key alt+r"),
              0);
    ASSERT_TRUE(waitFor([] { return squareAmbient() == Vec3(0.2, 0.6, 0.2); }, 10));
    EXPECT_FALSE(ui->imageWindow->shown() && ui->isRendering());
    // The Render button keeps its letter, without Alt.
    ui->imageWindow->hide();
    ASSERT_EQ(runCommand("xdotool mousemove --window " + xWindowId(ui->mainWindow.get()) +
                         " 176 150 key r"),
              0);
    EXPECT_TRUE(waitFor([] { return bufferIsFlat(51, 153, 51); }, 10));
}

TEST_F(AuthoringLoopTest, WatchRendersEachSettledEditWithoutInput) {
    const std::string path = outputPath("watched.ray");
    renderFlatScene(path, "0.2, 0.2, 0.2");
    ModalCloser closer;
    const Fl_Menu_Item* watch = ui->menuBar->find_item("&File/&Watch Scene File");
    ui->menuBar->picked(watch);
    ASSERT_TRUE(watch->value());

    // No edit: nothing is loaded or rendered again (either would mark the debugging view's
    // copy of the image stale).
    ui->debugWindow->imageStale = false;
    EXPECT_FALSE(waitFor([] { return ui->debugWindow->imageStale.load(); }, 2));

    // An edit is loaded and rendered by itself.
    writeText(path, flatScene("0.2, 0.2, 0.6"));
    EXPECT_TRUE(waitFor([] { return bufferIsFlat(51, 51, 153); }, 10));

    // An edit that breaks the file says why in the note, which blocks nothing: no alert waits
    // to be closed, however long the file stays broken.
    writeText(path, "QOV-raytracer 1.1\nsphere {\n");
    EXPECT_TRUE(waitFor([] { return isViewable(ui->warningWindow->window()); }, 10));
    EXPECT_FALSE(tracer->hasScene());
    EXPECT_STREQ(ui->warningWindow->window()->label(), "Scene Not Loaded");
    const std::string note = ui->warningWindow->text();
    EXPECT_EQ(note.rfind("The scene file '" + path + "' could not be loaded:", 0), 0u) << note;
    EXPECT_NE(note.find("syntax error"), std::string::npos) << note;
    EXPECT_FALSE(waitFor([&] { return !closer.closed.empty(); }, 2));

    // Fixing it renders again, and the note goes.
    writeText(path, flatScene("0.6, 0.6, 0.2"));
    EXPECT_TRUE(waitFor([] { return bufferIsFlat(153, 153, 51); }, 10));
    EXPECT_FALSE(ui->warningWindow->shown());
    EXPECT_TRUE(closer.closed.empty());

    // A load from the menu still alerts, as before.
    writeText(path, "QOV-raytracer 1.1\nsphere {\n");
    chooseMenu("&File/&Reload Scene");
    EXPECT_EQ(closer.closed.size(), 1u);
    writeText(path, flatScene("0.2, 0.6, 0.6"));
    EXPECT_TRUE(waitFor([] { return bufferIsFlat(51, 153, 153); }, 10));

    ui->menuBar->picked(watch);  // off again for the tests that follow
    EXPECT_FALSE(watch->value());
}

TEST_F(AuthoringLoopTest, WatchStopsARunningRenderForAnEdit) {
    const std::string path = outputPath("watched_heavy.ray");
    std::filesystem::copy_file(dataPath("heavy_scene.ray"), path,
                               std::filesystem::copy_options::overwrite_existing);
    loadSlowRender(400, 1);
    ui->loadSceneFile(path);
    const Fl_Menu_Item* watch = ui->menuBar->find_item("&File/&Watch Scene File");
    ui->menuBar->picked(watch);

    // During a slow render, the file becomes a flat scene: the render stops part way, and the
    // edit is rendered once that render's loop has returned.
    DuringRender edit(ui, [&] { writeText(path, flatScene("0.2, 0.6, 0.6")); });
    press(ui->renderButton);
    EXPECT_TRUE(edit.ran);
    EXPECT_GT(blackPixels(buffer()), 0);
    set(ui->sizeSlider, 64);
    set(ui->depthSlider, 0);
    set(ui->antialiasButton, false);
    set(ui->bspButton, true);
    EXPECT_TRUE(waitFor([] { return bufferIsFlat(51, 153, 153); }, 20));

    ui->menuBar->picked(watch);
    EXPECT_FALSE(watch->value());
}

// A misspelt material name: each load lists its warnings in a note that is not modal, the
// scene renders as before under it, and a load without warnings takes the note away.
TEST_F(AuthoringLoopTest, MisspeltMaterialWarnsInANoteThatBlocksNothing) {
    const std::string path = outputPath("misspelt.ray");
    // Behind the square, so the picture stays flat; used twice, warned once.
    const std::string typo = flatScene("0.2, 0.2, 0.2") +
                             "translate(0, 0, -5, sphere { material = shiny_bleu; })\n" +
                             "translate(1, 0, -5, sphere { material = shiny_bleu; })\n";
    const std::string warning =
        "Warning: line 5: material 'shiny_bleu' is used before it is defined; the default "
        "material is used.\n";
    ModalCloser closer;
    writeText(path, typo);
    for (int load = 0; load < 2; ++load) {  // once per load, not piling up
        ASSERT_TRUE(ui->loadSceneFile(path));
        EXPECT_TRUE(waitFor([] { return isViewable(ui->warningWindow->window()); }));
        EXPECT_EQ(ui->warningWindow->text(), warning);
    }
    EXPECT_STREQ(ui->mainWindow->label(), "Ray <misspelt.ray>");
    set(ui->sizeSlider, 64);
    set(ui->antialiasButton, false);
    render();
    EXPECT_TRUE(bufferIsFlat(51, 51, 51));
    EXPECT_TRUE(ui->warningWindow->shown());
    EXPECT_TRUE(closer.closed.empty());

    // A load that then fails: the alert, and the warning that explains it.
    writeText(path, typo + "material = { name shiny_bleu; }\n");
    EXPECT_FALSE(ui->loadSceneFile(path));
    ASSERT_EQ(closer.closed.size(), 1u);
    EXPECT_NE(closer.closed[0].find("Redefinition of material 'shiny_bleu'."), std::string::npos)
        << closer.closed[0];
    EXPECT_TRUE(ui->warningWindow->shown());
    EXPECT_EQ(ui->warningWindow->text(), warning);

    writeText(path, flatScene("0.2, 0.2, 0.2"));
    ASSERT_TRUE(ui->loadSceneFile(path));
    EXPECT_FALSE(ui->warningWindow->shown());
    EXPECT_EQ(ui->warningWindow->text(), "");

    // A failed load of another file takes the previous file's warnings away too, whether the
    // file cannot be read or does not parse.
    for (const std::string& failing :
         {dataPath("no_such_scene.ray"), dataPath("syntax_error.ray")}) {
        SCOPED_TRACE(failing);
        writeText(path, typo);
        ASSERT_TRUE(ui->loadSceneFile(path));
        ASSERT_TRUE(waitFor([] { return isViewable(ui->warningWindow->window()); }));
        EXPECT_FALSE(ui->loadSceneFile(failing));
        EXPECT_FALSE(ui->warningWindow->shown());
        EXPECT_EQ(ui->warningWindow->text(), "");
    }
    EXPECT_EQ(closer.closed.size(), 3u);
}

}  // namespace
