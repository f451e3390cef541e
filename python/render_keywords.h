#pragma once

// The keywords of the calls that render (render, probe, channels, size and render_bands): one
// table gives each its name, default, type, documentation line and the calls that take it,
// and reads it into the one request those calls make. Signatures, docstrings and the Python
// part's keyword list all come from it.

#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "tracer/render_request.h"

// The calls that take keywords from the table.
enum class KeywordCall { Render, Probe, Channels, Size, Bands };

// What one call's arguments make: the request, and what a request does not hold.
struct CallArguments {
    const char* function = "";  // the call's name, for messages
    RenderRequest request;
    int x = 0;  // probe's pixel
    int y = 0;
    bool bsp = true;  // with accelName, read into request.accel once both are read
    std::optional<std::string> accelName;
    std::optional<pybind11::function> progress;
    pybind11::object dtype;  // render's picture type, checked with clamp by the call
    pybind11::object names;  // channels' names, checked by the call
};

// Reads a call's positional and keyword arguments against the table: each the value given or
// its default, converted and put into the request. TypeError for an argument the call does not
// take, one given twice or missing, or a value of the wrong type; ValueError for a camera dict
// or accel the request cannot hold. The scene-dependent checks are the call's.
CallArguments readArguments(KeywordCall call, const pybind11::args& args,
                            const pybind11::kwargs& keywords);

// The call's docstring: its signature as inspect.signature reads it (`self` first for a
// method), then `summary`, then a line for each of its keywords.
std::string keywordDocstring(KeywordCall call, const char* summary);

// The table for Python: a tuple of RenderKeyword(name, type, doc, calls, defaults), where calls
// names the calls that take the keyword and defaults maps each of them that has a default to it.
pybind11::tuple keywordTable(const pybind11::module_& module);
