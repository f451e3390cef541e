#pragma once

#include "scene/query_context.h"

// What a render or a probe traces with, fixed when it starts: its workers read only these, so
// a setting changed meanwhile applies to the next one.
struct TraceSettings {
    int depth = 0;  // maximum recursion depth of traceRay
    // Secondary rays whose weight (largest channel) is below this are not traced; 0 traces all.
    double cutoff = 0;
    bool antialias = false;
    Accel accel = Accel::Bsp;  // the nearest-hit structure
    // trace() clamps each channel to [0, 1]; without, it only turns NaN into 0 (and
    // antialiasing then refines on the unclamped colours, to quarter pixels at most).
    bool clamp = true;
};

// One thread's tracing: the settings, and how its scene queries run. A render's workers
// record nothing and trace afresh the corners not yet written in this render; the probe
// records its rays and reads the corners as the last render left them.
struct TraceContext {
    TraceSettings settings;
    QueryContext query;

    bool rendering() const { return !query.recordRays; }

    // A render worker's context, counting into `counts` when it is set.
    static TraceContext forRender(const TraceSettings& settings, TraceCounts* counts = nullptr) {
        return {settings, {settings.accel, false, counts, nullptr}};
    }
    // The probe's: every query recorded, the shading's diagnostic line written to `lines`.
    static TraceContext forProbe(const TraceSettings& settings, TraceCounts* counts,
                                 ProbeSink* lines) {
        return {settings, {settings.accel, true, counts, lines}};
    }
};
