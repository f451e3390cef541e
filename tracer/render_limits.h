#pragma once

#include <optional>
#include <string>

// What a render can be asked for, and the message for a request beyond it. Every front end
// refuses the same requests with the same words.

// Renders beyond this many pixels are refused before anything is allocated: the buffer and
// the antialiasing corner cache together take about 31 bytes per pixel.
inline constexpr long long MaxRenderPixels = 1LL << 27;

// Deeper recursion than this could overflow a worker thread's stack.
inline constexpr int MaxRecursionDepth = 1000;

// Image height for a width and a camera's aspect ratio: width / aspect + 0.5, truncated. 0
// when that gives no usable height (below 1, too large, or not finite).
int imageHeightFor(int width, double aspect);

// Each gives the message for a request no render can take, or nothing when it is fine.
std::optional<std::string> threadCountProblem(int threads);
std::optional<std::string> depthProblem(int depth);
std::optional<std::string> widthProblem(int width);
// `height` as imageHeightFor gave it for `width` and the camera's `aspect`.
std::optional<std::string> imageSizeProblem(int width, int height, double aspect);
// Rows `first` to `last`, counted from the top row 0, of an image `height` rows high.
std::optional<std::string> rowBandProblem(int first, int last, int height);

// The message for an image whose buffer (and corner cache) could not be allocated.
std::string notEnoughMemoryMessage(int width, int height);
