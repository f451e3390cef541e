#pragma once

#include <chrono>
#include <string>

#include "tracer/trace_ui.h"

class Render;

// The batch front end: options and two file names from the command line, one render on
// worker threads, a PNG file, the render time on standard output, messages on standard error
// (and, when standard error is a terminal, a progress line while the render runs).
class CommandLineUI : public TraceUI {
public:
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;
    const char* programName;

    // Scans the options; ends the process with exit code 1 on -h, an invalid option, an option
    // without its value, or missing file names.
    CommandLineUI(int argc, char** argv);

    int run() override;
    void alert(const std::string& message) override;

private:
    void printUsage() const;
    // Waits for the render, showing its progress on standard error (a terminal).
    void showProgressUntilDone(Render& run, std::chrono::steady_clock::time_point start);
};
