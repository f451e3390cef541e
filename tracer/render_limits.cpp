/*
 * Checks the size, thread count, depth and row band of a render and words the refusals. Each check
 * returns nothing for an accepted value and a complete message otherwise. imageHeightFor derives
 * the height from width and aspect ratio and gives 0 when no valid height results, which
 * imageSizeProblem then reports as an image without rows.
 */
#include "tracer/render_limits.h"

#include <climits>
#include <sstream>

int imageHeightFor(int width, double aspect) {
    // Adding 0.5 makes the later truncation round to nearest: width 640 at aspect 1.5 gives
    // 427.17, so 427 rows.
    const double height = width / aspect + 0.5;
    // Converting a value outside int's range (or NaN) would be undefined.
    if (!(height >= 1.0 && height < static_cast<double>(INT_MAX) + 1.0)) {
        return 0;
    }
    return static_cast<int>(height);
}

std::optional<std::string> threadCountProblem(int threads) {
    if (threads >= 1) {
        return std::nullopt;
    }
    return "Cannot render with " + std::to_string(threads) +
           " threads: the thread count must be at least 1.";
}

std::optional<std::string> depthProblem(int depth) {
    if (depth <= MaxRecursionDepth) {
        return std::nullopt;
    }
    return "Recursion level " + std::to_string(depth) + " is too deep: at most " +
           std::to_string(MaxRecursionDepth) + " is supported.";
}

std::optional<std::string> widthProblem(int width) {
    if (width >= 1) {
        return std::nullopt;
    }
    return "Cannot render an image of width " + std::to_string(width) +
           ": the width must be at least 1.";
}

std::optional<std::string> imageSizeProblem(int width, int height, double aspect) {
    if (height <= 0) {
        std::ostringstream message;
        message << "Cannot render an image of width " << width
                << ": with the camera's aspect ratio " << aspect << " it has no rows.";
        return message.str();
    }
    // Widened before multiplying: 100000 x 100000 would overflow a 32-bit int.
    if (static_cast<long long>(width) * height > MaxRenderPixels) {
        return "Cannot render an image of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels: it is too large.";
    }
    return std::nullopt;
}

std::optional<std::string> rowBandProblem(int first, int last, int height) {
    if (last < first) {
        return "Row band '" + std::to_string(first) + "-" + std::to_string(last) +
               "' is empty: LAST must not be smaller than FIRST.";
    }
    // With last no smaller than first by now, these two tests cover both ends. The last row is
    // inclusive: for 100 rows, 0-99 passes and 0-100 does not.
    if (first < 0 || last >= height) {
        return "Row band " + std::to_string(first) + "-" + std::to_string(last) +
               " is outside the image: its rows are 0 to " + std::to_string(height - 1) + ".";
    }
    return std::nullopt;
}

std::string notEnoughMemoryMessage(int width, int height) {
    return "Not enough memory for an image of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels.";
}
