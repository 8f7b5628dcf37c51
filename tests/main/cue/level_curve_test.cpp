/*
 * Checks with exact values the fade curve level_for and the number formats used in cue log lines.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "cue/level_curve.h"
#include "cue/log_numbers.h"

namespace morvi::cue {
namespace {

// At t = 0.25, smootherstep 6t^5 - 15t^4 + 10t^3 gives 0.005859375 - 0.05859375 + 0.15625 =
// 0.103515625. Both t and the levels are clamped, so a target of 5 lands on 1.
TEST(LevelFor, EasesWithSmootherstepAndLandsExactlyOnTheTarget) {
    const struct {
        double from, to, t, level;
    } cases[] = {
        {0.0, 1.0, 0.0, 0.0},  {0.0, 1.0, 0.25, 0.103515625}, {0.0, 1.0, 0.5, 0.5},
        {0.0, 1.0, 1.0, 1.0},  {0.0, 1.0, 2.0, 1.0},          {0.3, 1.0, 1.0, 1.0},
        {1.0, 0.0, 0.5, 0.5},  {1.0, 0.0, 1.0, 0.0},          {0.0, 1.0, -1.0, 0.0},
        {-2.0, 5.0, 1.0, 1.0}, {0.7, 0.7, 0.4, 0.7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(level_for(c.from, c.to, c.t), c.level)
            << c.from << " -> " << c.to << " at " << c.t;
    }
}

TEST(LevelFor, NotANumberCountsAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(level_for(nan, 1.0, 1.0), 1.0);
    EXPECT_EQ(level_for(0.0, 1.0, nan), 0.0);
    // A fall from 1 to 0 must end on +0, not -0.
    EXPECT_FALSE(std::signbit(level_for(1.0, 0.0, 1.0)));
}

TEST(LogNumbers, BlurShortestAndLevelsWithThreeDecimals) {
    EXPECT_EQ(shortest_decimal(4.0), "4");
    EXPECT_EQ(shortest_decimal(2.7), "2.7");
    EXPECT_EQ(shortest_decimal(0.5), "0.5");
    EXPECT_EQ(three_decimals(1.0), "1.000");
    EXPECT_EQ(three_decimals(0.02), "0.020");
    EXPECT_EQ(three_decimals(0.103515625), "0.104");
}

}  // namespace
}  // namespace morvi::cue
