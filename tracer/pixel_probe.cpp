/*
 * Retraces one pixel for the ray probe and reports what it did as lines of text.
 */
#include "tracer/pixel_probe.h"

#include "scene/trace_counts.h"
#include "tracer/ray_tracer.h"
#include "tracer/statistics_report.h"

std::string probeHeading(int column, int row) {
    return "Tracing ray at " + std::to_string(column) + ", " + std::to_string(row);
}

void retracePixel(RayTracer& tracer, int column, int row, const TraceSettings& settings,
                  ProbeSink& lines) {
    TraceCounts counts;
    tracer.tracePixel(column, row, TraceContext::forProbe(settings, &counts, &lines));
    // The counts are complete only once tracePixel has returned, so their line comes last.
    lines.probeLine(probeCountsLine(counts).c_str());
}
