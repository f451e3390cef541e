#pragma once

#include <cstddef>
#include <cstdint>

// Loads one scene text the way the tracer does and, when it loads, renders a tiny image from
// it. Returns whether it loaded; for every input it returns normally, with a scene or one of
// the scene language's errors. Anything else (a crash, a hang, a sanitizer report) is a finding.
bool fuzzOneScene(const std::uint8_t* data, std::size_t size);
