#pragma once

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "image/image_io.h"
#include "tracer/ray_tracer.h"
#include "window/graphical_ui.h"

class Fl_Window;
struct _XDisplay;  // Xlib's Display, without pulling Xlib's macros into every test

// Helpers for tests that drive real windows on the X server named by DISPLAY.

// Handles events until condition() holds or the time limit passes; true when it held.
bool waitFor(const std::function<bool()>& condition, double seconds = 20);

// The X window id of a shown window, in decimal, for xdotool's --window.
std::string xWindowId(Fl_Window* window);

// True when the window is mapped and viewable on the X server.
bool isViewable(Fl_Window* window);

// The window's client size as the X server has it.
void serverSize(Fl_Window* window, int& width, int& height);

// The window's pixels as the X server holds them, in the program's layout (rows bottom
// first), after every pending drawing has been flushed. The window must be unobscured.
Image captureWindow(Fl_Window* window);

// The RGB bytes of pixel (column, row), row 0 at the bottom.
const unsigned char* pixelAt(const Image& image, int column, int row);

// A window as the X server has it, read over a connection of its own: for a thread that
// watches the windows while the main thread is busy, without handling or causing any event
// in the process. Made on the main thread (the window must be shown); then used by one
// thread at a time.
class ServerView {
public:
    explicit ServerView(Fl_Window* shown);
    ~ServerView();
    ServerView(const ServerView&) = delete;
    ServerView& operator=(const ServerView&) = delete;

    // The window's name (WM_NAME) on the server; empty when it has none.
    std::string title();
    // The window's pixels, as captureWindow gives them but with no flushing first.
    Image capture();

private:
    _XDisplay* display;
    unsigned long window;
};

// Runs a shell command; its exit status.
int runCommand(const std::string& command);

// A shell-quoted argument.
std::string quoted(const std::string& text);

// Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
void closeLikeAWindowManager(Fl_Window* window);

// Answers the modal windows that the code under test opens (alert boxes, the quality
// dialog): each time one is showing, its widget labels are recorded and it is closed like a
// window manager closes it. Active while it exists.
class ModalCloser {
public:
    ModalCloser();
    ~ModalCloser();
    ModalCloser(const ModalCloser&) = delete;
    ModalCloser& operator=(const ModalCloser&) = delete;

    // Labels of every modal window closed so far, one entry per window, joined by "|".
    std::vector<std::string> closed;

private:
    static void poll(void* self);
    unsigned long closing = 0;  // the X window last asked to close
};

// Shows the process's one front end (built once, as in the program) before each test.
class FrontEndTest : public ::testing::Test {
protected:
    static inline GraphicalUI* ui = nullptr;
    static inline RayTracer* tracer = nullptr;

    static void SetUpTestSuite() {
        if (!ui) {
            ui = new GraphicalUI();
            tracer = new RayTracer();
            ui->setRayTracer(tracer);
            Fl::visual(FL_DOUBLE | FL_INDEX);
        }
    }

    void SetUp() override {
        if (!ui->mainWindow->shown()) {
            ui->mainWindow->show();
        }
        ASSERT_TRUE(waitFor([] { return isViewable(ui->mainWindow.get()); }));
    }
};
