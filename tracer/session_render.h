#pragma once

#include <functional>

#include "tracer/render.h"

class RayTracer;

// Runs the job on the tracer, telling `keepGoing` the share of rows handed out (0 to 1) about
// ten times a second on the calling thread; when it says no, the workers stop.
RenderOutcome runRender(RayTracer& tracer, const RenderJob& job,
                        const std::function<bool(double)>& keepGoing);
