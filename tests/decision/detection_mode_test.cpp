/*
 * Tests how raw values become detection modes and reaction speeds, and checks the proximity gate
 * built from mode, sensitivity, speed and custom delay: its radius, hold, approach flag and fresh
 * state.
 */
#include "decision/detection_mode.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace morvi {
namespace {

// Only 0 and 1 give a mode; every other value, negative included, gives none.
TEST(DetectionMode, AcceptsOnlyKnownRawValues) {
    EXPECT_EQ(detection_mode_from_raw(0), DetectionMode::mouth);
    EXPECT_EQ(detection_mode_from_raw(1), DetectionMode::face);
    EXPECT_EQ(detection_mode_from_raw(2), std::nullopt);
    EXPECT_EQ(detection_mode_from_raw(-1), std::nullopt);
    EXPECT_EQ(name(DetectionMode::mouth), "mouth");
    EXPECT_EQ(name(DetectionMode::face), "face");
}

TEST(ReactionSpeed, AcceptsOnlyKnownRawValues) {
    EXPECT_EQ(reaction_speed_from_raw(0), ReactionSpeed::fast);
    EXPECT_EQ(reaction_speed_from_raw(1), ReactionSpeed::balanced);
    EXPECT_EQ(reaction_speed_from_raw(2), ReactionSpeed::patient);
    EXPECT_EQ(reaction_speed_from_raw(3), std::nullopt);
    EXPECT_EQ(reaction_speed_from_raw(-1), std::nullopt);
}

// Delays of 0.5, 1.2 and 5.0 expect holds 0.35 s shorter, whatever the speed, while 0.49 and NaN
// leave the speed's own hold.
TEST(DetectionMode, BuildsGateForModeSpeedAndDelay) {
    const auto none = std::optional<ReactionSpeed>{};
    const auto mouth = DetectionMode::mouth;
    const auto face = DetectionMode::face;
    struct Case {
        DetectionMode mode;
        double sensitivity;
        std::optional<ReactionSpeed> speed;
        double customDelay;
        double radius;
        double hold;
    };
    // The expected holds are fast 0.85 s, balanced 2.0 and patient 4.45; with no speed, a mouth
    // gate takes the balanced hold and a face gate the fast one. A face radius is the sensitivity
    // divided by 7.5, so 0.3 gives 0.04, while a mouth radius is the sensitivity itself.
    const Case cases[] = {
        {mouth, 0.3, ReactionSpeed::fast, 0.0, 0.3, 0.85},
        {mouth, 0.3, ReactionSpeed::balanced, 0.0, 0.3, 2.0},
        {mouth, 0.3, ReactionSpeed::patient, 0.0, 0.3, 4.45},
        {mouth, 0.3, none, 0.0, 0.3, 2.0},
        {face, 0.3, none, 0.0, 0.04, 0.85},
        {face, 0.3, ReactionSpeed::patient, 0.0, 0.04, 4.45},
        {face, 0.2, none, 0.0, 0.2 / 7.5, 0.85},
        {face, 0.4, none, 0.0, 0.4 / 7.5, 0.85},
        // A custom delay covers the candidate phase too; the hold never drops below 0.15 s.
        {mouth, 0.3, ReactionSpeed::patient, 0.5, 0.3, 0.15},
        {mouth, 0.3, ReactionSpeed::patient, 1.2, 0.3, 0.85},
        {face, 0.3, ReactionSpeed::fast, 5.0, 0.04, 4.65},
        {mouth, 0.3, ReactionSpeed::patient, 0.49, 0.3, 4.45},
        {mouth, 0.3, ReactionSpeed::patient, std::nan(""), 0.3, 4.45},
    };
    for (const Case& c : cases) {
        // Each gate must also start fresh: phase 0, no last sample, and continuous approach only
        // in face mode.
        const ProximityGate g = gate(c.mode, c.sensitivity, c.speed, c.customDelay);
        SCOPED_TRACE(::testing::Message() << name(c.mode) << " delay " << c.customDelay);
        EXPECT_DOUBLE_EQ(g.radius, c.radius);
        EXPECT_DOUBLE_EQ(g.hold, c.hold);
        EXPECT_EQ(g.continuousApproach, c.mode == face);
        EXPECT_EQ(g.phase(), 0);
        EXPECT_EQ(g.lastSample, std::nullopt);
    }
}

}  // namespace
}  // namespace morvi
