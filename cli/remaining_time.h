#pragma once

#include <optional>

// The time a render still needs, estimated from the share of its work done and the time it
// has run, fed at every redraw of the progress line. It says nothing until the figures can be
// trusted (5 % of the work done and a second gone), then counts down between redraws and
// follows what each redraw suggests gradually, so that it does not jump back and forth.
class RemainingTime {
public:
    static constexpr double MinFraction = 0.05;
    static constexpr double MinSeconds = 1.0;
    // How fast the shown value follows a new suggestion: a time constant, in seconds.
    static constexpr double FollowSeconds = 1.0;

    // fractionDone in [0, 1] (more is taken as 1); elapsedSeconds since the render began, not
    // decreasing from one call to the next. The seconds left to show, or nothing yet.
    std::optional<double> update(double fractionDone, double elapsedSeconds);

private:
    std::optional<double> shown;
    double lastElapsed = 0.0;
};
