// A render starts one worker a requested thread, but never more than the rows it renders.
#include "tracer/render.h"

#include <atomic>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tracer/ray_tracer.h"

namespace {

std::atomic<int> workersStarted{0};

int countingWorker(ThreadPool*, void*) {
    ++workersStarted;
    return 0;
}

}  // namespace

TEST(Render, WorkersAreCappedAtTheRowsRendered) {
    ScopedTestUI ui;
    RayTracer tracer;
    ui.ui.rayTracer = &tracer;
    ui.ui.renderWidth = 5;
    ui.ui.renderHeight = 3;
    struct Case {
        int threads;
        int bandRows;  // 0: the whole image
        int started;
    };
    const Case cases[] = {{1000, 0, 3}, {2, 0, 2}, {3, 0, 3}, {0, 0, 0}, {1000, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, band " << c.bandRows);
        if (c.bandRows == 0) {
            tracer.resizeBuffer(5, 3);
        } else {
            tracer.resizeBand(5, 3, 1, c.bandRows);
        }
        workersStarted = 0;
        Render(ui.ui, countingWorker, c.threads).wait();
        EXPECT_EQ(workersStarted, c.started);
    }
}
