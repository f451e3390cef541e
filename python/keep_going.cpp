/*
 * Lets Python stop a long render, through a signal or a progress function that raises.
 */
#include "python/keep_going.h"

namespace py = pybind11;

bool tellProgress(const py::function& progress, double share) {
    try {
        progress(share);
        return true;
    } catch (py::error_already_set& failure) {
        // Makes the caught exception Python's current error again, so pixelChannels can throw it
        // later.
        failure.restore();
        return false;
    }
}

std::function<bool(double)> keepGoingWith(const std::optional<py::function>& progress) {
    return [&progress](double share) {
        py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) {
            return false;
        }
        return !progress || tellProgress(*progress, share);
    };
}
