#include "tracer/render.h"

#include <algorithm>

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
    const int workers =
        workerCount(threads, ui.rayTracer->bandEndRow() - ui.rayTracer->bandFirstRow());
    for (int t = 0; t < workers; ++t) {
        pool.addThread(worker, &ui);
    }
}

Render::~Render() { wait(); }

int Render::workerCount(int threads, int rows) { return std::min(threads, std::max(rows, 0)); }

bool Render::wait(std::optional<int> limitMilliseconds) {
    if (!pool.waitAll(limitMilliseconds)) {
        return false;
    }
    ui.rendering = false;
    ui.statistics = nullptr;
    return true;
}
