#include "window/probe_position.h"

#include <algorithm>

ProbePixel probePixelAt(int x, int y, int windowWidth, int windowHeight) {
    // max before min: a window without pixels still gives 0 rather than -1.
    const int column = std::max(0, std::min(x, windowWidth - 1));
    const int clampedY = std::max(0, std::min(y, windowHeight - 1));
    return {column, std::max(0, windowHeight - clampedY - 1)};
}
