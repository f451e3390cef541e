#pragma once

#include <functional>
#include <optional>

#include <pybind11/pybind11.h>

// Calls the caller's progress function with the share done; false, with the Python error set,
// when it raised.
bool tellProgress(const pybind11::function& progress, double share);

// What a render's keepGoing asks on the calling thread, which holds no GIL meanwhile: whether
// Ctrl-C was pressed (Python's handler has only noted the signal; it runs here and sets
// KeyboardInterrupt), then the progress function when there is one. False, with the Python
// error set, stops the render. `progress` must outlive the function.
std::function<bool(double)> keepGoingWith(const std::optional<pybind11::function>& progress);
