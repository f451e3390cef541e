#pragma once

#include <string>
#include <vector>

// Stacks band images (PNG files written by a band render, in any order) into the whole
// picture and writes it as a PNG to `output`. Bands are placed by the note each carries, so
// they must all come from one picture and cover each of its rows exactly once. Returns an empty
// text when the picture was written; otherwise the reason, and nothing was written.
std::string mergeBands(const std::string& output, const std::vector<std::string>& bands);
