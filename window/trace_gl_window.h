#pragma once

#include <optional>
#include <string>
#include <vector>

#include <FL/Fl_Gl_Window.H>

class DebuggingWindow;
class ImageNotes;
class RayTracer;
class TraceUI;
struct CostMap;
struct RenderStatistics;

// The window that shows the tracer's pixel buffer and serves as the ray probe: pressing or
// dragging the mouse over it traces the pixel under the pointer once more, so that the scene's
// ray log holds that pixel's rays for the debugging view, and prints the pixel's counts. It can
// show the last render's cost map instead of the picture. Its title says which it shows
// ("Rendered Image" or "Cost Map", after the progress while a render runs); the notes, if
// given, show the map's scale and the last probe's lines.
class TraceGLWindow : public Fl_Gl_Window {
public:
    // The window's size is fixed to exactly width x height.
    TraceGLWindow(int x, int y, int width, int height, const char* title);

    void setRayTracer(RayTracer* tracer) { rayTracer = tracer; }
    // The front end whose settings the probe traces with, whose `rendering` stops it, and which
    // takes the probe's shading lines. Without one there is no probe.
    void setFrontEnd(TraceUI* ui) { frontEnd = ui; }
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
    // True when the cost map is what is drawn: asked for, and of the buffer's size.
    bool showsCostMap() const;
    // The render's progress in per cent for the title; nothing outside renders.
    void setProgress(std::optional<int> percent);
    // Where the map's scale and the probe's lines are shown; may stay null.
    void setNotes(ImageNotes* imageNotes) { notes = imageNotes; }
    // Called with each line the shading prints during a probe: kept for the notes.
    void addProbeLine(const char* line);

    // Retraces the pixel under window position (x, y) (from the top-left, clamped to the
    // window) with the probe diagnostics on, then redraws. Ignored while a render runs.
    void probe(int x, int y);

    void draw() override;
    int handle(int event) override;

    int windowWidth;
    int windowHeight;

private:
    // The title and the notes' scale for what is drawn: the cost map `map`, or the picture.
    void describe(const CostMap* map);

    RayTracer* rayTracer = nullptr;                // not owned
    TraceUI* frontEnd = nullptr;                   // not owned
    DebuggingWindow* debugWindow = nullptr;        // not owned
    const RenderStatistics* statistics = nullptr;  // not owned
    ImageNotes* notes = nullptr;                   // not owned
    bool costMapShown = false;
    std::optional<int> progress;             // of the running render
    bool probing = false;                    // a probe is tracing: its lines are kept
    std::vector<std::string> probeLines;     // of the probe tracing now
    std::vector<unsigned char> drawnPixels;  // the buffer as last drawn or saved
    int bufferWidth = 0;                     // size of the buffer when last looked at
    int bufferHeight = 0;
};
