/*
 * Decodes through Python's C API, handing the new reference to pybind11 or throwing the pending
 * error.
 */
#include "python/python_values.h"

namespace py = pybind11;

py::str pythonText(const std::string& text) {
    PyObject* decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace");
    if (!decoded) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(decoded);
}
