#pragma once

#include <string>
#include <vector>

#include <FL/Fl_Gl_Window.H>

class DebuggingWindow;
class RayTracer;
struct RenderStatistics;

// The window that shows the tracer's pixel buffer and serves as the ray probe: pressing or
// dragging the mouse over it traces the pixel under the pointer once more, so that the scene's
// ray log holds that pixel's rays for the debugging view, and prints the pixel's counts. It can
// show the last render's cost map instead of the picture.
class TraceGLWindow : public Fl_Gl_Window {
public:
    // The window's size is fixed to exactly width x height.
    TraceGLWindow(int x, int y, int width, int height, const char* title);

    void setRayTracer(RayTracer* tracer) { rayTracer = tracer; }
    // The debugging window to redraw after each probe; may stay null.
    void setDebuggingWindow(DebuggingWindow* window) { debugWindow = window; }

    // Resizes the client area at the current position and fixes the size there again.
    void resizeWindow(int width, int height);
    // Writes the tracer's buffer, if there is one (see writeImage). False when a buffer
    // exists but could not be written.
    bool saveImage(const std::string& path, const std::string& extension, int quality);

    // Shows the cost map of the last render (its statistics) instead of the picture, while
    // they are of the buffer's size.
    void setStatistics(const RenderStatistics* renderStatistics) { statistics = renderStatistics; }
    void showCostMap(bool shown);

    // Retraces the pixel under window position (x, y) (from the top-left, clamped to the
    // window) with the probe diagnostics on, then redraws. Ignored while a render runs.
    void probe(int x, int y);

    void draw() override;
    int handle(int event) override;

    int windowWidth;
    int windowHeight;

private:
    RayTracer* rayTracer = nullptr;          // not owned
    DebuggingWindow* debugWindow = nullptr;  // not owned
    const RenderStatistics* statistics = nullptr;  // not owned
    bool costMapShown = false;
    std::vector<unsigned char> drawnPixels;  // the buffer as last drawn or saved
    int bufferWidth = 0;                     // size of the buffer when last looked at
    int bufferHeight = 0;
};
