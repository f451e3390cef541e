#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "tracer/thread_pool.h"
#include "tracer/trace_context.h"

class RayTracer;
struct PixelChannels;
struct RenderStatistics;

// One render as a front end asks for it, fixed when it starts.
struct RenderJob {
    TraceSettings settings{};
    int width = 0;  // the whole image, which aims the rays
    int height = 0;
    // The image rows rendered, bottom first: firstRow to firstRow + rows - 1 (a band), or all.
    int firstRow = 0;
    int rows = 0;
    int threads = 1;
    int runLength = 8;  // pixels a worker claims at a time
    // Counted renders gather their counts and each pixel's work here; null counts nothing.
    RenderStatistics* statistics = nullptr;
    // Set after each run of pixels, to tell the debugging view the image changed; may be null.
    std::atomic<bool>* imageStale = nullptr;
    // Also keep each pixel's colour as doubles (RayTracer::keepColours).
    bool keepColours = false;
    // Fill these channels of each pixel instead of tracing its colour (RayTracer::setChannels);
    // null traces colours.
    PixelChannels* channels = nullptr;

    // The whole width x height image.
    static RenderJob wholeImage(const TraceSettings& settings, int width, int height, int threads) {
        return {settings, width, height, 0, height, threads};
    }
};

// The workers of one render on a tracer whose buffer holds the job's rows: they claim runs of
// pixels from the cursor in scan order (bottom row first, left to right) and trace them, each
// with its own context, at most one a row (more would find no work; which thread traces a
// pixel never changes its colour). The tracer's corner cache starts a new generation, so no
// render takes the previous render's corners for its own.
class Render {
public:
    Render(RayTracer& tracer, const RenderJob& job);
    // Waits for the workers.
    ~Render();

    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // Waits until every worker has ended (true) or until the limit has passed (false).
    bool wait(std::optional<int> limitMilliseconds = std::nullopt);
    // Asks the workers to stop; each ends after its current pixel.
    void requestStop() { stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop.load(std::memory_order_relaxed); }
    // The image row of the cursor: the rows below it are done or being traced.
    int cursorRow() const { return nextRow.load(std::memory_order_relaxed); }
    const RenderJob& job() const { return wanted; }

    // The workers started: `threads`, capped at the rows rendered.
    static int workerCount(int threads, int rows);

private:
    static int worker(ThreadPool* pool, void* render);
    void traceRuns(ThreadPool& pool);

    RayTracer& tracer;
    const RenderJob wanted;
    // The pixel cursor, guarded by the pool's mutex, on a cache line of its own: workers write
    // it once per run, and sharing a line with what they read on every pixel would make each
    // claim stall the other threads.
    alignas(64) int nextColumn = 0;
    std::atomic<int> nextRow{0};  // also read without the mutex to show progress
    alignas(64) std::atomic<bool> stop{false};
    ThreadPool pool;  // last: its threads end before the rest goes
};

enum class RenderOutcome { Finished, Stopped, OutOfMemory };

struct RenderResult {
    RenderOutcome outcome = RenderOutcome::Finished;
    int cursorRow = 0;  // where the workers left the cursor (Render::cursorRow)
};

// What a front end does around a render, on the thread that renders.
struct RenderSteps {
    // Called once the buffer is ready, before any worker starts; false cancels the render.
    std::function<bool()> beforeStart;
    // Called every tick while the workers run: progress, events, a stop request.
    std::function<void(Render&)> whileRunning;
    int tickMilliseconds = 100;
};

// The one render routine of every front end. Sizes the tracer's buffer for the job's rows
// (clearing it to black), makes the corner cache with antialiasing, the colour buffer or the
// channels when asked for, prepares the job's statistics, then runs the workers until they
// end. OutOfMemory when the buffer, the cache
// or the statistics could not be allocated (nothing was rendered); Stopped when the render
// was cancelled or asked to stop.
RenderResult renderImage(RayTracer& tracer, const RenderJob& job, const RenderSteps& steps = {});
