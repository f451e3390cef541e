#pragma once

#include <atomic>
#include <string>

#include "scene/query_settings.h"

class RayTracer;
struct RenderStatistics;

// The front-end interface: render settings (`rendering` and `useBsp` among them), the render in
// progress and how to tell the user. Settings that workers read while the main thread may change
// them are atomics (tear-free).
class TraceUI : public QuerySettings {
public:
    RayTracer* rayTracer = nullptr;  // not owned
    int size = 150;                  // image width in pixels
    std::atomic<int> depth{0};       // maximum recursion depth of traceRay
    // Secondary rays whose weight (largest channel) is below this are not traced; 0 traces all.
    std::atomic<double> cutoff{0};
    int threadCount;                 // workers started per render
    int renderWidth = 0;             // image of the render in progress
    int renderHeight = 0;
    bool debugDisplay = false;  // the debugging window is shown
    std::atomic<bool> antialias{false};
    // The pixel cursor, guarded by the thread pool's mutex. It sits on a cache line of its own:
    // workers write it once per run, and sharing a line with the settings they read on every
    // ray would make each claim stall the other threads.
    alignas(64) int nextColumn = 0;
    std::atomic<int> nextRow{0};  // also read without the mutex to show progress
    // Set by the windowed front end to make its workers stop early; they read it between pixels.
    alignas(64) std::atomic<bool> stopRequested{false};
    // The debugging view's flag telling it to reload the rendered image; workers set it after
    // each run of pixels. Null when there is no debugging view.
    std::atomic<bool>* imageStale = nullptr;
    // Where the workers gather the render's counts; null (the usual case) when nothing is
    // counted. Set for the length of one render by Render.
    RenderStatistics* statistics = nullptr;

    explicit TraceUI(int defaultThreadCount) : threadCount(defaultThreadCount) {}
    TraceUI(const TraceUI&) = delete;
    TraceUI& operator=(const TraceUI&) = delete;

    // Runs the front end to its end; the result is the process exit code.
    virtual int run() = 0;
    // Shows a message to the user.
    virtual void alert(const std::string& message) = 0;
    // Tells the user about something doubtful in a scene that loads anyway; never stops
    // anything. Here: the message and a line end on standard error.
    virtual void warn(const std::string& message);
    virtual void setRayTracer(RayTracer* tracer) { rayTracer = tracer; }

    // Image height for a width: width / aspect + 0.5, truncated, with the aspect ratio of the
    // loaded scene. 0 when that gives no usable height (below 1, too large, or not finite).
    int imageHeightFor(int width) const;

protected:
    // Never destroyed through this interface before the process ends.
    ~TraceUI() = default;
};

// The one front end of the process, set by program entry before the tracer exists.
extern TraceUI* traceUI;
