// The workers' loop of a render.
#include "scene/trace_counts.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_statistics.h"
#include "tracer/thread_pool.h"

namespace {

// True when pixel (i, j) comes before (endColumn, endRow) in scan order.
bool before(int i, int j, int endColumn, int endRow) {
    return j < endRow || (j == endRow && i < endColumn);
}

}  // namespace

// Example with W = 10 and runs of 8: columns 0-7 of the first row, then columns 8-9 of that row
// with 0-5 of the next. With W = 3 one run of 8 spans rows j to j + 2.
void Render::traceRuns(ThreadPool& workers) {
    const int W = wanted.width;
    const int H = tracer.bandEndRow();
    if (W <= 0) {
        return;
    }
    const int runLength = wanted.runLength;
    // Counted renders: this worker's counts, added to the render's when it ends; each pixel's
    // work is what its tracePixel added.
    RenderStatistics* statistics = wanted.statistics;
    TraceCounts mine;
    const TraceContext context =
        TraceContext::forRender(wanted.settings, statistics ? &mine : nullptr);
    const int firstRow = tracer.bandFirstRow();
    auto stopped = [this] { return stop.load(std::memory_order_relaxed); };
    workers.lock();
    for (;;) {
        int i = nextColumn;
        int j = nextRow.load(std::memory_order_relaxed);
        if (stopped() || j >= H) {
            break;
        }
        // Claim the next run and advance the cursor past it.
        const int endRow = j + (i + runLength) / W;
        const int endColumn = (i + runLength) % W;
        nextColumn = endColumn;
        nextRow.store(endRow, std::memory_order_relaxed);
        workers.unlock();

        while (!stopped() && j < H && before(i, j, endColumn, endRow)) {
            if (statistics) {
                const std::uint64_t workBefore = mine.work();
                tracer.tracePixel(i, j, context);
                statistics->storeWork(i, j - firstRow, mine.work() - workBefore);
            } else {
                tracer.tracePixel(i, j, context);
            }
            if (++i >= W) {
                i = 0;
                ++j;
            }
        }

        workers.lock();
        if (wanted.imageStale) {
            wanted.imageStale->store(true, std::memory_order_relaxed);
        }
    }
    if (statistics) {
        statistics->totals += mine;
    }
    workers.unlock();
}
