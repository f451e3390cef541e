#pragma once

#include <functional>

#include "tracer/scene_session.h"
#include "tracer/render.h"

class RayTracer;

// How a request traces.
TraceSettings settingsOf(const RenderRequest& request);

// The job of a checked request: its settings, threads and rows, of an image `height` rows high.
RenderJob renderJobFor(const RenderRequest& request, int height);

// Runs the job on the tracer, telling `keepGoing` the share of rows handed out (0 to 1) about
// ten times a second on the calling thread; when it says no, the workers stop.
RenderOutcome runRender(RayTracer& tracer, const RenderJob& job,
                        const std::function<bool(double)>& keepGoing);
