/*
 * Holds the global front-end pointer and derives image heights from widths.
 */
#include "ui/trace_ui.h"

#include "tracer/ray_tracer.h"

TraceUI* traceUI = nullptr;

int TraceUI::imageHeightFor(int width) const {
    const double aspect = rayTracer ? rayTracer->aspectRatio() : 1.0;
    // Rounds to nearest: width 100 at aspect 1.5 gives 66.67, so 67.
    return static_cast<int>(width / aspect + 0.5);
}
