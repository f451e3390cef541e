#pragma once

#include <chrono>
#include <optional>
#include <ostream>

#include "cli/remaining_time.h"
#include "cli/work_profile.h"
#include "tracer/render.h"

class RayTracer;

// The batch renderer's progress on a terminal: one line, redrawn at most ten times a second
// and erased at the end. The time left is worked out from the share of the work done, not of
// the rows; the work is sampled at the first redraw, beside the workers.
class ProgressOnTerminal {
public:
    static constexpr int RedrawMilliseconds = 100;

    ProgressOnTerminal(RayTracer& tracer, const RenderJob& job, std::ostream& out)
        : tracer(tracer), job(job), out(out) {}

    // Draws the line for the render as it stands, `start` being when it began.
    void show(const Render& run, std::chrono::steady_clock::time_point start);
    void erase();

private:
    RayTracer& tracer;
    const RenderJob& job;
    std::ostream& out;
    std::optional<WorkProfile> work;
    RemainingTime remaining;
};
