#pragma once

#include <atomic>
#include <string>

#include "tracer/reporter.h"
#include "tracer/render_request.h"
#include "tracer/trace_context.h"

class RayTracer;

// The front-end interface: the render settings as the user last set them, and how to tell
// the user (alert, warn, the probe's lines). A render takes a copy of the settings when it
// starts and hands the core a job; nothing below the front ends reads this.
class TraceUI : public Reporter {
public:
    RayTracer* rayTracer = nullptr;  // not owned
    int size = 150;                  // image width in pixels
    int depth = 0;                   // maximum recursion depth of traceRay
    // Secondary rays whose weight (largest channel) is below this are not traced; 0 traces all.
    double cutoff = 0;
    int threadCount;  // workers started per render
    bool antialias = false;
    bool useBsp = true;
    bool useEmbree = false;  // Embree's structure rather than the BSP tree (or none)
    bool debugDisplay = false;  // the debugging window is shown
    // A render of this front end is running; read by other threads too.
    std::atomic<bool> rendering{false};

    explicit TraceUI(int defaultThreadCount) : threadCount(defaultThreadCount) {}
    TraceUI(const TraceUI&) = delete;
    TraceUI& operator=(const TraceUI&) = delete;

    // Runs the front end to its end; the result is the process exit code.
    virtual int run() = 0;
    virtual void setRayTracer(RayTracer* tracer) { rayTracer = tracer; }

    // The render the settings describe now: the whole picture `size` wide.
    RenderRequest renderRequest() const {
        RenderRequest request;
        request.width = size;
        request.depth = depth;
        request.cutoff = cutoff;
        request.antialias = antialias;
        request.accel = useEmbree ? Accel::Embree : useBsp ? Accel::Bsp : Accel::None;
        request.threads = threadCount;
        return request;
    }
    // The settings a render or probe started now takes.
    TraceSettings traceSettings() const { return renderRequest().settings(); }
    // Image height for a width with the aspect ratio of the loaded scene (see
    // imageHeightFor in render_limits.h).
    int imageHeightFor(int width) const;

protected:
    // Never destroyed through this interface before the process ends.
    ~TraceUI() = default;
};

// The one front end of the process, set by program entry before the tracer exists.
extern TraceUI* traceUI;
