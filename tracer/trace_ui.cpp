#include "tracer/trace_ui.h"

#include <climits>
#include <iostream>

#include "tracer/ray_tracer.h"

TraceUI* traceUI = nullptr;

void TraceUI::warn(const std::string& message) { std::cerr << message << std::endl; }

int TraceUI::imageHeightFor(int width) const {
    const double aspect = rayTracer ? rayTracer->aspectRatio() : 1.0;
    const double height = width / aspect + 0.5;
    // Converting a value outside int's range (or NaN) would be undefined.
    if (!(height >= 1.0 && height < static_cast<double>(INT_MAX) + 1.0)) {
        return 0;
    }
    return static_cast<int>(height);
}
