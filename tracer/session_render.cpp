// The render routine as the module runs it, for colours and for channels alike.
#include "tracer/session_render.h"

#include <algorithm>

TraceSettings settingsOf(const RenderRequest& request) {
    return {request.depth, request.cutoff, request.antialias, request.accel, request.clamp};
}

RenderJob renderJobFor(const RenderRequest& request, int height) {
    RenderJob job =
        RenderJob::wholeImage(settingsOf(request), request.width, height, request.threads);
    if (request.rows) {
        // Buffer rows count from the bottom.
        const auto [first, last] = *request.rows;
        job.firstRow = height - 1 - last;
        job.rows = last - first + 1;
    }
    job.keepColours = request.colours;
    return job;
}

RenderOutcome runRender(RayTracer& tracer, const RenderJob& job,
                        const std::function<bool(double)>& keepGoing) {
    RenderSteps steps;
    steps.whileRunning = [&keepGoing](Render& run) {
        const RenderJob& rendered = run.job();
        const double share =
            static_cast<double>(run.cursorRow() - rendered.firstRow) / rendered.rows;
        if (!run.stopRequested() && !keepGoing(std::clamp(share, 0.0, 1.0))) {
            run.requestStop();
        }
    };
    return renderImage(tracer, job, steps).outcome;
}
