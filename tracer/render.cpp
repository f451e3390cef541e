/*
 * Runs one render from allocation to result. renderImage sets up the buffers on the calling
 * thread, where running out of memory becomes an outcome instead of an exception in a worker. It
 * then creates a Render, whose constructor launches the workers, and polls until they have ended.
 */
#include "tracer/render.h"

#include <algorithm>
#include <new>

#include "tracer/pixel_channels.h"
#include "tracer/ray_tracer.h"
#include "tracer/render_statistics.h"

Render::Render(RayTracer& rayTracer, const RenderJob& job)
    : tracer(rayTracer), wanted(job), nextRow(rayTracer.bandFirstRow()) {
    tracer.beginRender();
    const int workers = workerCount(wanted.threads, tracer.bandEndRow() - tracer.bandFirstRow());
    // The pool is the last member, so the fields the threads reach through this are already
    // initialised.
    for (int t = 0; t < workers; ++t) {
        pool.addThread(worker, this);
    }
}

Render::~Render() { wait(); }

// A negative row count gives 0 workers; 8 threads on 3 rows give 3.
int Render::workerCount(int threads, int rows) { return std::min(threads, std::max(rows, 0)); }

bool Render::wait(std::optional<int> limitMilliseconds) { return pool.waitAll(limitMilliseconds); }

int Render::worker(ThreadPool* pool, void* render) {
    static_cast<Render*>(render)->traceRuns(*pool);
    return 0;
}

RenderResult renderImage(RayTracer& tracer, const RenderJob& job, const RenderSteps& steps) {
    try {
        tracer.resizeBand(job.width, job.height, job.firstRow, job.rows);
        if (job.settings.antialias) {
            tracer.prepareCorners();  // here rather than in a render thread
        }
        // Has to follow resizeBand, whose dimensions size the colour buffer.
        tracer.keepColours(job.keepColours);
        if (job.channels) {
            job.channels->prepare(static_cast<std::size_t>(job.width) * job.rows);
        }
    } catch (const std::bad_alloc&) {
        return {RenderOutcome::OutOfMemory, job.firstRow};
    }
    if (steps.beforeStart && !steps.beforeStart()) {
        return {RenderOutcome::Stopped, job.firstRow};
    }
    try {
        if (job.statistics) {
            job.statistics->prepare(job.width, job.rows);
        }
    } catch (const std::bad_alloc&) {
        return {RenderOutcome::OutOfMemory, job.firstRow};
    }
    // Has to precede the Render, whose constructor starts the workers at once.
    tracer.setChannels(job.channels);
    Render run(tracer, job);
    while (!run.wait(steps.tickMilliseconds)) {
        if (steps.whileRunning) {
            steps.whileRunning(run);
        }
    }
    // The loop above ends only once every worker has ended, so none can still be filling the
    // channels.
    tracer.setChannels(nullptr);
    return {run.stopRequested() ? RenderOutcome::Stopped : RenderOutcome::Finished,
            run.cursorRow()};
}
