/*
 * Smooths the estimate of the time left, carrying the last shown value and its time from call to
 * call.
 */
#include "cli/remaining_time.h"

#include <algorithm>
#include <cmath>

std::optional<double> RemainingTime::update(double fractionDone, double elapsedSeconds) {
    // Written so that NaN is refused too.
    if (!(fractionDone >= MinFraction && elapsedSeconds >= MinSeconds)) {
        return std::nullopt;
    }
    const double done = std::min(fractionDone, 1.0);
    // Going on at the average pace so far.
    const double suggested = elapsedSeconds * (1.0 - done) / done;
    if (!shown) {
        shown = suggested;
    } else {
        const double step = std::max(elapsedSeconds - lastElapsed, 0.0);
        const double countedDown = std::max(*shown - step, 0.0);
        const double follow = 1.0 - std::exp(-step / FollowSeconds);
        // With 10 s shown, a step of 1 s and 12 s suggested, it counts down to 9, then moves 63%
        // of the way to 12, giving about 10.9.
        shown = countedDown + follow * (suggested - countedDown);
    }
    lastElapsed = elapsedSeconds;
    return shown;
}
