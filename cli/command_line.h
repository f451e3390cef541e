#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tracer/render_request.h"

// What the batch renderer's command line asks for: the render, and what the command line does
// around it (the files, -i, -m, the statistics and the cost map).
struct CommandLine {
    const char* programName = "ray";
    RenderRequest request;  // its threads default to 10; -y gives its rows
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;
    bool sizeOnly = false;                // -i: print the picture's size instead of rendering
    const char* mergeOutput = nullptr;    // -m: stack the band images into this file
    std::vector<std::string> bandImages;  // with -m
    const char* costMapPath = nullptr;    // --cost-map: write each pixel's work as a picture
    // --stats is request.statistics.

    CommandLine() { request.threads = 10; }
};

// The process ends at once, before any file is read: on -h, --help, --version,
// --render-options, or an option error.
struct CommandLineExit {
    int code = 1;
    // Each with its line ends: on standard output when code is 0, else on standard error.
    std::string message;
    std::string usage;  // follows the message; empty when the usage is not shown
};

struct ParsedCommandLine {
    CommandLine line;                     // what was read, up to the exit if there is one
    std::optional<CommandLineExit> exit;  // set when nothing is to run
};

// Reads the options and the names from argv (options come before the names). Refuses an
// invalid option, an option without its value, a value of -r, -w or -t that is not a whole
// decimal number, a malformed or empty band, a cutoff, structure or camera that cannot be
// used, missing names, and anything after them.
ParsedCommandLine parseCommandLine(int argc, char** argv);
