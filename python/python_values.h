#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "math/vec3.h"

// Plain Python values of the core's.

// Text from the core (messages, the scene lines they echo, file and material names) is bytes as
// read, which need not be UTF-8: other bytes become U+FFFD, so that no call fails on decoding
// its own text.
pybind11::str pythonText(const std::string& text);

// A point, direction or colour as (x, y, z).
inline pybind11::tuple triple(const Vec3& v) { return pybind11::make_tuple(v.x, v.y, v.z); }
