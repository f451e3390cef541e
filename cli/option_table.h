#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tracer/render_request.h"

// One option of the command line, or a line of the usage text that explains the names.
struct OptionEntry {
    const char* spelling;  // "-r", "--cutoff"; null for a usage line of its own
    bool takesValue;
    // It describes the render: a runner that splits a picture into bands gives it to every band.
    bool render;
    // The line(s) the usage text shows for it, without the line end; "{depth}" and "{width}"
    // stand for the values in effect, "{cutoff}" for the suggested cutoff.
    const char* usage;
};

// Every option, in the order the usage text lists them.
std::span<const OptionEntry> commandLineOptions();

// The option string of the one-letter options, each followed by ':' when it takes a value.
const std::string& letterOptionString();

// The entry of the long option "--name", or null.
const OptionEntry* longOption(std::string_view name);

// The usage text, every line with its line end; the defaults shown are the request's.
std::string usageText(std::string_view programName, const RenderRequest& request);

// The render options, one a line: the spelling, then " VALUE" when it takes one.
std::string renderOptionsText();
