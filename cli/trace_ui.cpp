/*
 * Holds the front-end pointer and computes image heights, with aspect ratio 1 when no tracer is
 * set.
 */
#include "cli/trace_ui.h"

#include "tracer/ray_tracer.h"
#include "tracer/render_limits.h"

TraceUI* traceUI = nullptr;

int TraceUI::imageHeightFor(int width) const {
    return ::imageHeightFor(width, rayTracer ? rayTracer->aspectRatio() : 1.0);
}
