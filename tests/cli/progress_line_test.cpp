/*
 * Checks the exact text of the progress line: the leading carriage return and the closing
 * erase-to-end-of-line code let a short line replace a longer one, and the estimate appears only
 * when one is given.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, OverwritesItselfWithTheEstimateWhenThereIsOne) {
    // 4.25 is exact in binary, so the tie rounds to the even digit: 4.2.
    struct Case {
        int percent;
        double elapsed;
        std::optional<double> remaining;
        const char* line;
    } cases[] = {
        {0, 0.04, std::nullopt, "\rray: 0% of the image, 0.0 s so far\033[K"},
        {40, 0.5, std::nullopt, "\rray: 40% of the image, 0.5 s so far\033[K"},
        {40, 2.0, 3.0, "\rray: 40% of the image, 2.0 s so far, about 3.0 s to go\033[K"},
        {99, 9.9, 0.04, "\rray: 99% of the image, 9.9 s so far, about 0.0 s to go\033[K"},
        {100, 4.25, 0.0, "\rray: 100% of the image, 4.2 s so far, about 0.0 s to go\033[K"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressLine(c.percent, c.elapsed, c.remaining), c.line) << c.percent;
    }
    EXPECT_STREQ(ErasedLine, "\r\033[K");
}

}  // namespace
