// The render routine as the module runs it, for colours and for channels alike.
#include "tracer/session_render.h"

#include <algorithm>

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
