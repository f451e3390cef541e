#pragma once

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "tracer/trace_ui.h"

// The front end of the Python module, the third beside the command line and the window. It is
// the process's one front end: the tracer, the workers and the scene queries read its settings
// as they read the others'. Scenes loaded from scripts each keep a tracer of their own and take
// `turn` for each load, render or probe, so one runs at a time. Loads and renders report to the
// caller as exceptions and return values; the probe's lines are collected for it.
class ScriptUI final : public TraceUI {
public:
    ScriptUI();

    int run() override { return 0; }  // a script drives it; there is no loop to run
    // Nothing the module calls alerts through the front end; anything else that does is shown
    // on standard error, as the command line shows it (warnings too, by default).
    void alert(const std::string& message) override { std::cerr << message << std::endl; }
    void probeLine(const char* text) const override { probeLines.emplace_back(text); }

    // The thread count of a render that names none: one per core. (threadCount is the
    // count of the current render.)
    const int defaultThreadCount;
    std::mutex turn;
    mutable std::vector<std::string> probeLines;
};
