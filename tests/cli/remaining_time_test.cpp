// The remaining-time estimate on made-up progress: (share of the work done, seconds so far)
// as the progress line would feed it every 0.1 s.
#include "cli/remaining_time.h"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Feeds fraction(t) at t = 0.1, 0.2, ... up to `end` seconds; what was shown at each step.
std::vector<std::optional<double>> feed(const std::function<double(double)>& fraction, double end) {
    RemainingTime remaining;
    std::vector<std::optional<double>> shown;
    for (int tick = 1; tick * 0.1 <= end + 1e-9; ++tick) {
        const double t = tick * 0.1;
        shown.push_back(remaining.update(fraction(t), t));
    }
    return shown;
}

TEST(RemainingTime, SilentUntilFivePercentAndOneSecond) {
    struct Case {
        double fraction, elapsed;
        bool shown;
    } cases[] = {
        {0.049, 5.0, false}, {0.5, 0.99, false}, {0.05, 1.0, true},
        {1.0, 1.0, true},    {NAN, 2.0, false},  {0.5, NAN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction << " after " << c.elapsed << " s");
        RemainingTime remaining;
        EXPECT_EQ(remaining.update(c.fraction, c.elapsed).has_value(), c.shown);
    }
    RemainingTime first;
    EXPECT_DOUBLE_EQ(*first.update(0.05, 1.0), 19.0);  // at the pace so far
    RemainingTime over;
    EXPECT_DOUBLE_EQ(*over.update(1.5, 2.0), 0.0);  // more than all of it is all of it
}

TEST(RemainingTime, AtASteadyPaceCountsDownExactly) {
    // A ten-second render: 10 % a second.
    const auto shown = feed([](double t) { return t / 10; }, 9.5);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double t = (i + 1) * 0.1;
        SCOPED_TRACE(t);
        ASSERT_EQ(shown[i].has_value(), t >= 1.0 - 1e-9);
        if (shown[i]) {
            EXPECT_NEAR(*shown[i], 10 - t, 1e-9);
        }
    }
}

TEST(RemainingTime, UnevenProgressDoesNotSwingBackAndForth) {
    // Ten seconds in all, but the work arrives in bursts: the pace of each 0.1 s alternates
    // between half and one and a half times the average.
    const auto fraction = [](double t) {
        const int tick = static_cast<int>(std::lround(t * 10));
        return (t + (tick % 2 == 1 ? 0.05 : 0.0)) / 10;
    };
    const auto shown = feed(fraction, 9.0);
    std::optional<double> previous;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double t = (i + 1) * 0.1;
        if (!shown[i]) {
            continue;
        }
        SCOPED_TRACE(t);
        if (previous) {
            EXPECT_LT(*shown[i], *previous);  // only ever down
        }
        EXPECT_NEAR(*shown[i], 10 - t, 0.2 * (10 - t));
        previous = shown[i];
    }
}

TEST(RemainingTime, TakesASuddenChangeStepByStep) {
    // 10 % a second, until a burst at 2.1 s brings the share to a half (the pace so far then
    // suggests 2.1 s to go, where 8 s were shown); the same pace again afterwards.
    const auto fraction = [](double t) { return t < 2.05 ? t / 10 : 0.5 + (t - 2.1) / 10; };
    const auto shown = feed(fraction, 6.0);
    const auto at = [&](double t) {
        return *shown.at(static_cast<std::size_t>(std::lround(t * 10)) - 1);
    };
    const auto suggested = [&](double t) { return t * (1 - fraction(t)) / fraction(t); };
    EXPECT_NEAR(at(2.0), 8.0, 1e-9);
    // One redraw later: counted down by 0.1 s, then about a tenth of the way to the suggestion.
    const double countedDown = 7.9;
    const double share = (countedDown - at(2.1)) / (countedDown - suggested(2.1));
    EXPECT_GT(share, 0.05);
    EXPECT_LT(share, 0.15);
    // Two seconds later the old value is all but gone.
    EXPECT_NEAR(at(4.1), suggested(4.1), 0.1 * (8.0 - suggested(4.1)));
}

}  // namespace
