#pragma once

#include "scene/accel_choice.h"

struct TraceCounts;

// Takes the diagnostic lines the ray probe's shading writes.
class ProbeSink {
public:
    virtual void probeLine(const char* text) = 0;

protected:
    ~ProbeSink() = default;
};

// How one thread's scene queries and shading run. It is handed down with every call rather
// than read from anything shared, so that renders of different scenes, or of one scene with
// different settings, can run at once.
struct QueryContext {
    Accel accel = Accel::Bsp;           // the structure the bounded objects are queried through
    bool recordRays = false;            // append every query to the scene's rayLog (the probe)
    TraceCounts* counts = nullptr;      // where the queries' work is added; null counts nothing
    ProbeSink* probeTracing = nullptr;  // set while the probe retraces a pixel: shading writes
                                        // its diagnostic line there
};
