#pragma once

class ThreadPool;

// Worker loops for a render: each claims the next run of pixels from the front end's cursor in
// scan order (bottom row first, left to right) under the pool's mutex and traces them. `data`
// is the front end (TraceUI); its tracer, renderWidth and renderHeight must be set.

// Runs of 8 pixels; no stop request.
int commandLineWorker(ThreadPool* pool, void* data);
// Runs of 8 pixels; honours stopRequested between pixels (renders that a caller may cancel).
int stoppableWorker(ThreadPool* pool, void* data);
// Runs of 32 pixels; honours stopRequested between pixels and marks the debugging view's
// image stale after each run.
int graphicalWorker(ThreadPool* pool, void* data);
