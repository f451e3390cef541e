#pragma once

#include <atomic>
#include <memory>

#include <FL/Fl_Menu_Item.H>

class DebuggingView;
class Fl_Menu_Bar;
class Fl_Window;
class RayTracer;

// The "Debugging trace" window: a menu bar of display options over the DebuggingView. Built
// hidden, once per process, by the windowed front end.
class DebuggingWindow {
public:
    DebuggingWindow();
    ~DebuggingWindow();

    DebuggingWindow(const DebuggingWindow&) = delete;
    DebuggingWindow& operator=(const DebuggingWindow&) = delete;

    void setRayTracer(RayTracer* tracer);
    // Shows the window, then the view.
    void show();
    // Hides the view, then the window.
    void hide();
    // Asks the view to draw again (after a load or a probe).
    void redrawView();

    Fl_Window* window() const { return mainWindow.get(); }
    DebuggingView* view() const { return debugView; }
    Fl_Menu_Bar* menu() const { return menuBar; }

private:
    std::unique_ptr<Fl_Window> mainWindow;
    Fl_Menu_Bar* menuBar;      // owned by mainWindow
    DebuggingView* debugView;  // owned by mainWindow
    Fl_Menu_Item menuItems[32];

public:
    // The view's flag: its copy of the rendered image must be taken again. Set by render
    // workers after each run of pixels and by loading. Declared last because it refers to the
    // view, which the members above build.
    std::atomic<bool>& imageStale;
};
