#pragma once

#include <optional>

#include "tracer/thread_pool.h"

struct RenderStatistics;
class TraceUI;

// One render of the front end's renderWidth x renderHeight image (or of the band of its rows
// the tracer's buffer holds), from the first pixel: the cursor is reset, the tracer's corner
// cache starts a new generation, `rendering` is set and `threads` workers start running
// `worker`, at most one a row of the buffer: more would find no work, and which thread traces
// a pixel never changes its colour. With `counted` (prepared for the buffer's size) the
// workers gather their counts there. `rendering` and the counting are cleared once they have
// all ended. Every front end renders through this, so no step can be forgotten (a render
// without a new generation would take the previous render's corners for its own).
class Render {
public:
    Render(TraceUI& ui, ThreadPool::ThreadFunction worker, int threads,
           RenderStatistics* counted = nullptr);
    // Waits for the workers.
    ~Render();

    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // Waits until every worker has ended (true) or until the limit has passed (false).
    bool wait(std::optional<int> limitMilliseconds = std::nullopt);

    // The workers started: `threads`, capped at the rows rendered.
    static int workerCount(int threads, int rows);

private:
    TraceUI& ui;
    ThreadPool pool;
};
