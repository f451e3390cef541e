#include "tracer/render.h"

#include "tracer/ray_tracer.h"
#include "tracer/trace_ui.h"

Render::Render(TraceUI& frontEnd, ThreadPool::ThreadFunction worker, int threads,
               RenderStatistics* counted)
    : ui(frontEnd) {
    ui.statistics = counted;
    ui.nextColumn = 0;
    ui.nextRow = ui.rayTracer->bandFirstRow();
    ui.rayTracer->beginRender();
    ui.rendering = true;
    for (int t = 0; t < threads; ++t) {
        pool.addThread(worker, &ui);
    }
}

Render::~Render() { wait(); }

bool Render::wait(std::optional<int> limitMilliseconds) {
    if (!pool.waitAll(limitMilliseconds)) {
        return false;
    }
    ui.rendering = false;
    ui.statistics = nullptr;
    return true;
}
