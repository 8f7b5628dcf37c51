#include "cue/cue_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cue/keyframe_animation.h"

namespace morvi {
namespace {

TEST(TimingFunction, EaseInEaseOutStartsAndEndsSlowly) {
    // Reference values of the curve with control points (0.42, 0) and (0.58, 1).
    EXPECT_NEAR(kEaseInEaseOut.apply(0.1), 0.019722, 1e-5);
    EXPECT_NEAR(kEaseInEaseOut.apply(0.25), 0.129162, 1e-5);
    EXPECT_NEAR(kEaseInEaseOut.apply(0.5), 0.5, 1e-9);
    EXPECT_NEAR(kEaseInEaseOut.apply(0.75), 0.870838, 1e-5);
    EXPECT_EQ(kEaseInEaseOut.apply(0), 0.0);
    EXPECT_NEAR(kEaseInEaseOut.apply(1), 1.0, 1e-12);
    EXPECT_NEAR(kLinear.apply(0.3), 0.3, 1e-9);
}

// A cue of 0.65 s in, 1 s held and 0.65 s out, started at t = 10.
class CueLevel : public ::testing::Test {
  protected:
    static KeyframeAnimation level(double startLevel, double hold = 1.0) {
        return cue_level_animation(CueTimeline{0.65, hold, 0.65, false}, startLevel, 10.0);
    }
};

TEST_F(CueLevel, FollowsTheKeyframeCurve) {
    const KeyframeAnimation s = level(0.0);
    const struct {
        double time;
        double level;
    } cases[] = {
        {9.0, 0.0},                 // before the start: the first value
        {10.0, 0.0},                // start
        {10.1625, 0.129162},        // a quarter into the fade-in, eased
        {10.325, 0.5},              // halfway up
        {10.65, 1.0},               // peak reached
        {11.15, 1.0},               // holding
        {11.65, 1.0},               // peak left
        {11.975, 0.5},              // halfway down
        {12.1375, 1.0 - 0.870838},  // three quarters down, eased
        {12.3, 0.0},                // end
        {20.0, 0.0},                // after the end it rests
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(s.value(c.time), c.level, 1e-5) << c.time;
    }
    EXPECT_DOUBLE_EQ(s.endTime(), 12.3);
}

TEST_F(CueLevel, StartsFromTheLevelOfTheCueItReplaces) {
    const KeyframeAnimation s = level(0.4);
    EXPECT_DOUBLE_EQ(s.value(10.0), 0.4);
    EXPECT_NEAR(s.value(10.325), 0.4 + 0.6 * 0.5, 1e-9);
    EXPECT_NEAR(s.value(10.65), 1.0, 1e-9);
}

TEST_F(CueLevel, WithoutAHoldGoesStraightFromRisingToFalling) {
    const KeyframeAnimation s = level(0.0, -1.0);
    EXPECT_NEAR(s.value(10.65), 1.0, 1e-9);
    EXPECT_NEAR(s.value(10.975), 0.5, 1e-9);
    EXPECT_EQ(s.value(11.3), 0.0);
}

TEST(CueScene, LayersOfEachStyleWithoutBackdropFilters) {
    using Kind = CueLayer::Kind;
    const struct {
        int style;
        std::vector<CueLayer> layers;
    } cases[] = {
        {0, {{Kind::vignetteImage}}},
        // The shade beneath the veil, so that the veil does not vanish on a white screen.
        {1, {{Kind::shadeImage}, {Kind::flat, kVeilWhite, 0.13}}},
        {2, {{Kind::shadeImage}, {Kind::flat, kVeilWhite, 0.035}}},
        {3, {{Kind::ambientImage}}},
        {4, {{Kind::flat, kLightLavender, 0.12}, {Kind::flat, kVeilWhite, 0.02}}},
        {5, {{Kind::flat, kLightLavender, 0.24}}},
    };
    for (const auto& c : cases) {
        const CueScene s{CueRecipe::make(c.style, 3, 2.0)};
        ASSERT_EQ(s.layers().size(), c.layers.size()) << c.style;
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            const CueLayer& got = s.layers()[i];
            const CueLayer& want = c.layers[i];
            EXPECT_EQ(got.kind, want.kind) << c.style;
            EXPECT_EQ(got.color.red, want.color.red) << c.style;
            EXPECT_EQ(got.color.green, want.color.green) << c.style;
            EXPECT_EQ(got.color.blue, want.color.blue) << c.style;
            EXPECT_DOUBLE_EQ(got.alpha, want.alpha) << c.style;
        }
    }
}

}  // namespace
}  // namespace morvi
