/*
 * Redraws or erases the progress line, turning rows finished into a share of sampled work for the
 * time estimate.
 */
#include "cli/render_progress.h"

#include "cli/progress_line.h"
#include "tracer/progress_percent.h"

void ProgressOnTerminal::show(const Render& run, std::chrono::steady_clock::time_point start) {
    if (!work) {
        work = sampleWorkProfile(tracer, job);
    }
    // Taken after the sampling above, so the first line's elapsed time includes it.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const int done = run.cursorRow() - job.firstRow;
    out << progressLine(renderProgressPercent(done, job.rows), elapsed.count(),
                        remaining.update(work->fractionDone(done), elapsed.count()))
        << std::flush;
}

void ProgressOnTerminal::erase() { out << ErasedLine << std::flush; }
