#include "window/probe_position.h"

#include <gtest/gtest.h>

#include "window/image_window_size.h"

TEST(ProbePosition, ClampsToTheWindowAndCountsRowsFromTheBottom) {
    struct Case {
        int x, y, column, row;
    } cases[] = {
        {0, 0, 0, 99},                          // top-left corner of a 150 x 100 window
        {149, 99, 149, 0},                      // bottom-right corner
        {10, 30, 10, 69},  {500, 500, 149, 0},  // dragged past the right and bottom edges
        {-3, -40, 0, 99},                       // dragged past the left and top edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const ProbePixel pixel = probePixelAt(c.x, c.y, 150, 100);
        EXPECT_EQ(pixel.column, c.column);
        EXPECT_EQ(pixel.row, c.row);
    }
}

TEST(ProbePosition, WindowWithoutPixelsGivesPixelZero) {
    const ProbePixel pixel = probePixelAt(5, 5, 0, 0);
    EXPECT_EQ(pixel.column, 0);
    EXPECT_EQ(pixel.row, 0);
}

TEST(ImageWindowSize, BothSidesFromOneToTheLimit) {
    EXPECT_TRUE(fitsImageWindow(150, 150));
    EXPECT_TRUE(fitsImageWindow(1, MaxImageWindowSide));
    EXPECT_FALSE(fitsImageWindow(150, 0));  // aspect ratio too wide: no rows
    EXPECT_FALSE(fitsImageWindow(150, MaxImageWindowSide + 1));
    EXPECT_FALSE(fitsImageWindow(0, 150));
}
