#pragma once

// Where a mouse press or drag on the image window probes the picture.
struct ProbePixel {
    int column;  // 0 at the left
    int row;     // 0 at the bottom: window y counts from the top, buffer rows from the bottom
};

// Clamps the pointer position (x, y), relative to the window's top-left corner, to the window
// of windowWidth x windowHeight pixels and turns it into a column and a row counted from the
// bottom. Example, 150 x 100 window: (0, 0) -> column 0, row 99; (500, 500) -> 149, 0;
// (-3, -3) -> 0, 99.
ProbePixel probePixelAt(int x, int y, int windowWidth, int windowHeight);
