#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tracer/trace_ui.h"

// The front end of the Python module, the third beside the command line and the window. It is
// the process's one front end: the tracer, the workers and the scene queries read its settings
// as they read the others'. Scenes loaded from scripts each keep a tracer of their own and take
// `turn` for each load, render or probe, so one runs at a time; what the core reports meanwhile
// is collected here for the caller instead of printed.
class ScriptUI final : public TraceUI {
public:
    ScriptUI();
    ~ScriptUI() = default;

    int run() override { return 0; }  // a script drives it; there is no loop to run
    void alert(const std::string& message) override { alerts.push_back(message); }
    void warn(const std::string& message) override { warnings.push_back(message); }
    void probeLine(const char* text) const override { probeLines.emplace_back(text); }

    // The thread count of a render that names none: one per core. (threadCount is the
    // count of the current render.)
    const int defaultThreadCount;
    std::mutex turn;
    std::vector<std::string> alerts;
    std::vector<std::string> warnings;
    mutable std::vector<std::string> probeLines;
};
