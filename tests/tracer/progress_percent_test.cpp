/*
 * Checks a table of rows handed out against the percentage expected, including no rows at all and
 * a count past the end.
 */
#include "tracer/progress_percent.h"

#include <string>

#include <gtest/gtest.h>

TEST(RenderProgress, IsTheTruncatedShareOfRowsHandedOut) {
    // 1 of 150 is 0.67 percent and gives 0, where rounding would give 1.
    struct Case {
        int nextRow, height, percent;
    } cases[] = {
        {0, 150, 0},    {1, 150, 0},     {2, 150, 1},     {60, 150, 40},
        {149, 150, 99}, {150, 150, 100}, {151, 150, 100},  // the last run may pass the end
        {1, 3, 33},     {2, 3, 66},      {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nextRow) + " of " + std::to_string(c.height));
        EXPECT_EQ(renderProgressPercent(c.nextRow, c.height), c.percent);
    }
}
