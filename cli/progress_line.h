#pragma once

#include <optional>
#include <string>

// The batch renderer's progress line on a terminal, e.g. "ray: 40% of the image, 2.0 s so far,
// about 3.0 s to go" (the last part only with an estimate, see RemainingTime). Starts with a
// carriage return and ends by clearing the rest of the line, so that each one overwrites the
// last.
std::string progressLine(int percent, double elapsedSeconds,
                         std::optional<double> remainingSeconds);

// Returns the cursor to the start of the line and clears it.
inline constexpr const char* ErasedLine = "\r\033[K";
