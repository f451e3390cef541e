/*
 * Formats one redraw of the progress line, choosing the wording by whether an estimate exists.
 */
#include "cli/progress_line.h"

#include <cstdio>

std::string progressLine(int percent, double elapsedSeconds,
                         std::optional<double> remainingSeconds) {
    // snprintf stops at 127 characters and the terminator, so very large figures cannot overrun
    // the buffer.
    char text[128];
    if (!remainingSeconds) {
        std::snprintf(text, sizeof text, "\rray: %d%% of the image, %.1f s so far\033[K", percent,
                      elapsedSeconds);
    } else {
        std::snprintf(text, sizeof text,
                      "\rray: %d%% of the image, %.1f s so far, about %.1f s to go\033[K", percent,
                      elapsedSeconds, *remainingSeconds);
    }
    return text;
}
