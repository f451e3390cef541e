/*
 * Formats a status that redraws itself on one terminal line: \r returns to its start and \033[K
 * erases what a longer text left behind.
 */
#include "ui/progress_line.h"

#include <cstdio>

std::string progressLine(int percent, double elapsedSeconds) {
    char text[128];
    if (percent <= 0) {
        std::snprintf(text, sizeof text, "\rray: %d%% of the image, %.1f s so far\033[K", percent,
                      elapsedSeconds);
    } else {
        // Assumes a steady pace: 25 percent after 10 s gives 10 * 75 / 25 = 30 s.
        const double remaining = elapsedSeconds * (100 - percent) / percent;
        std::snprintf(text, sizeof text,
                      "\rray: %d%% of the image, %.1f s so far, about %.1f s to go\033[K", percent,
                      elapsedSeconds, remaining);
    }
    return text;
}
