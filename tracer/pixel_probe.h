#pragma once

#include <string>

#include "tracer/trace_context.h"

class RayTracer;

// The probe's first line for pixel (column, row) of the buffer, rows counted from the bottom.
std::string probeHeading(int column, int row);

// Traces the pixel once more as the ray probe does (every query recorded in the scene's rayLog,
// into the tracer's buffer and corner cache): the shading's lines, then the line of its counts,
// go to `lines`.
void retracePixel(RayTracer& tracer, int column, int row, const TraceSettings& settings,
                  ProbeSink& lines);
