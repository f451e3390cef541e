#pragma once

#include <pybind11/pybind11.h>

// write_png, and the check render_bands makes of its output before any band is rendered.
void addPngWriting(pybind11::module_& module);
