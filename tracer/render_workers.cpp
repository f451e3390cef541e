#include "tracer/render_workers.h"

#include "tracer/ray_tracer.h"
#include "tracer/thread_pool.h"
#include "tracer/trace_ui.h"

namespace {

// True when pixel (i, j) comes before (endColumn, endRow) in scan order.
bool before(int i, int j, int endColumn, int endRow) {
    return j < endRow || (j == endRow && i < endColumn);
}

// The shared loop over the rows the tracer's buffer holds (the whole image, or a band). Example
// with W = 10 and runs of 8: columns 0-7 of the first row, then columns 8-9 of that row with 0-5
// of the next. With W = 3 one run of 8 spans rows j to j + 2.
int renderRuns(ThreadPool* pool, TraceUI* ui, int runLength, bool stoppable) {
    const int W = ui->renderWidth;
    const int H = ui->rayTracer->bandEndRow();
    if (W <= 0) {
        return 0;
    }
    auto stopped = [ui, stoppable] {
        return stoppable && ui->stopRequested.load(std::memory_order_relaxed);
    };
    pool->lock();
    for (;;) {
        int i = ui->nextColumn;
        int j = ui->nextRow.load(std::memory_order_relaxed);
        if (stopped() || j >= H) {
            break;
        }
        // Claim the next run and advance the cursor past it.
        const int endRow = j + (i + runLength) / W;
        const int endColumn = (i + runLength) % W;
        ui->nextColumn = endColumn;
        ui->nextRow.store(endRow, std::memory_order_relaxed);
        pool->unlock();

        while (!stopped() && j < H && before(i, j, endColumn, endRow)) {
            ui->rayTracer->tracePixel(i, j);
            if (++i >= W) {
                i = 0;
                ++j;
            }
        }

        pool->lock();
        if (ui->imageStale) {
            ui->imageStale->store(true, std::memory_order_relaxed);
        }
    }
    pool->unlock();
    return 0;
}

}  // namespace

int commandLineWorker(ThreadPool* pool, void* data) {
    return renderRuns(pool, static_cast<TraceUI*>(data), 8, false);
}

int stoppableWorker(ThreadPool* pool, void* data) {
    return renderRuns(pool, static_cast<TraceUI*>(data), 8, true);
}

int graphicalWorker(ThreadPool* pool, void* data) {
    return renderRuns(pool, static_cast<TraceUI*>(data), 32, true);
}
