#pragma once

#include <string>

#include <pybind11/pybind11.h>

// Text from the core (messages, the scene lines they echo, file and material names) is bytes as
// read, which need not be UTF-8: other bytes become U+FFFD, so that no call fails on decoding
// its own text.
pybind11::str pythonText(const std::string& text);
