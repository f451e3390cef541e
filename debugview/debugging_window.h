#pragma once

#include <atomic>
#include <memory>

class Fl_Window;
class RayTracer;

// The debugging window the windowed front end shows and hides. First version: an empty
// window with the final title and size; the menu bar and the OpenGL view of the scene come
// later and will draw from the tracer handed in here.
class DebuggingWindow {
  public:
    // Built hidden.
    DebuggingWindow();
    ~DebuggingWindow();

    DebuggingWindow(const DebuggingWindow&) = delete;
    DebuggingWindow& operator=(const DebuggingWindow&) = delete;

    void setRayTracer(RayTracer* tracer) { rayTracer = tracer; }
    void show();
    void hide();
    // Asks the view to draw again (after a load or a probe).
    void redrawView();

    Fl_Window* window() const { return mainWindow.get(); }

    // Set by render workers after each run of pixels and by loading: the view's copy of the
    // rendered image must be taken again.
    std::atomic<bool> imageStale{true};

  private:
    std::unique_ptr<Fl_Window> mainWindow;
    RayTracer* rayTracer = nullptr;  // not owned
};
