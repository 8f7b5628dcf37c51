#include "cue/cue_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvi {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ClampCase {
    double fadeIn, hold, fadeOut;
    bool reduceMotion;
    double expectedFadeIn, expectedHold, expectedFadeOut;
};

class TimelineClamping : public ::testing::TestWithParam<ClampCase> {};

TEST_P(TimelineClamping, Phases) {
    const ClampCase c = GetParam();
    const CueTimeline t{c.fadeIn, c.hold, c.fadeOut, c.reduceMotion};
    EXPECT_EQ(t.fadeIn(), c.expectedFadeIn);
    EXPECT_EQ(t.hold(), c.expectedHold);
    EXPECT_EQ(t.fadeOut(), c.expectedFadeOut);
    EXPECT_EQ(t.total(), c.expectedFadeIn + c.expectedHold + c.expectedFadeOut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimelineClamping,
    ::testing::Values(
        // Fade floors; the total is never below 0.1 s.
        ClampCase{0, 1, 0, false, 0.05, 1, 0.05}, ClampCase{-2, 1, 0.01, false, 0.05, 1, 0.05},
        ClampCase{kNaN, 1, kInf, false, 0.05, 1, 0.05},
        ClampCase{-kInf, 1, 0.65, false, 0.05, 1, 0.65},
        ClampCase{0.65, 1, 0.65, false, 0.65, 1, 0.65},
        // Reduce motion shortens long fades only, and never the hold.
        ClampCase{0.65, 3, 0.1, true, 0.15, 3, 0.1}, ClampCase{1.5, 1, 1.5, true, 0.15, 1, 0.15},
        ClampCase{kNaN, 1, 0, true, 0.05, 1, 0.05},
        // A hold that is negative or not finite is none.
        ClampCase{0.5, -1, 0.5, false, 0.5, 0, 0.5}, ClampCase{0.5, kNaN, 0.5, false, 0.5, 0, 0.5},
        ClampCase{0.5, kInf, 0.5, false, 0.5, 0, 0.5},
        // Huge but finite phases end within a minute each.
        ClampCase{1e308, 1e308, 1e308, false, 60, 60, 60},
        ClampCase{0.65, 61, 0.65, false, 0.65, 60, 0.65},
        ClampCase{1e308, 1e305, 90, true, 0.15, 60, 0.15}));

TEST(CueTimeline, HugeRequestsStillGiveFiniteFigures) {
    // As the panel receives them: milliseconds divided by 1000.
    const double huge = std::numeric_limits<double>::max();
    const CueTimeline t{huge / 1000, huge / 1000, huge / 1000, false};
    EXPECT_EQ(t.total(), 180.0);
    EXPECT_TRUE(std::isfinite(t.total() * 1000));
    for (const double k : t.keyTimes())
        EXPECT_TRUE(std::isfinite(k));
    EXPECT_EQ(t.keyTimes(), (std::array{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
}

TEST(CueTimeline, KeyTimes) {
    const CueTimeline t{0.65, 1, 0.65, false};
    EXPECT_DOUBLE_EQ(t.total(), 2.3);
    const auto k = t.keyTimes();
    EXPECT_EQ(k[0], 0.0);
    EXPECT_DOUBLE_EQ(k[1], 0.65 / 2.3);
    EXPECT_DOUBLE_EQ(k[2], 1.65 / 2.3);
    EXPECT_EQ(k[3], 1.0);

    const auto zeroHold = CueTimeline{0.4, kNaN, 0.4, false}.keyTimes();
    EXPECT_EQ(zeroHold, (std::array{0.0, 0.5, 0.5, 1.0}));
}

TEST(CueTimeline, ValuesRiseHoldAndRest) {
    EXPECT_EQ(CueTimeline::values(0.3, 1, 0), (std::array{0.3, 1.0, 1.0, 0.0}));
    EXPECT_EQ(CueTimeline::values(1, 0.34, 1), (std::array{1.0, 0.34, 0.34, 1.0}));
}

// A frame follows the timeline, except that it falls by a quarter at most: frames far apart still
// show the end of a cue on its way down.
TEST(CueFrameLevel, FollowsTheTimelineButFallsAQuarterAFrameAtMost) {
    const struct {
        double timeline;
        double shown;
        double level;
    } cases[] = {
        {0.5, 0.45, 0.5}, {1.0, 0.0, 1.0},   {0.4, 0.5, 0.4},  {0.0, 0.69, 0.44}, {0.0, 0.2, 0.0},
        {0.0, 1.0, 0.75}, {kNaN, 0.5, 0.25}, {0.3, kNaN, 0.3}, {2.0, 0.0, 1.0},   {-1.0, 0.1, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(cue_frame_level(c.timeline, c.shown), c.level)
            << c.timeline << " after " << c.shown;
    }
    // Frames half a second apart through the end of a cue: four steps to clear.
    double shown = 1.0;
    int frames = 0;
    while (shown > 0 && frames < 10) {
        shown = cue_frame_level(0.0, shown);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
}

}  // namespace
}  // namespace morvi
