#pragma once

#include <atomic>
#include <cstdio>

// What a scene query reads from the front end: the BSP switch, and whether a render is
// running (queries outside renders are logged for the debugging view). The front end is
// one; the main thread changes the values while render threads read them.
struct QuerySettings {
    std::atomic<bool> rendering{false};  // worker threads of a render are running
    std::atomic<bool> useBsp{true};

    // Takes a diagnostic line of the ray probe: here, standard output. A front end that shows
    // the probe's lines elsewhere overrides it.
    virtual void probeLine(const char* text) const { std::puts(text); }

protected:
    ~QuerySettings() = default;
};
