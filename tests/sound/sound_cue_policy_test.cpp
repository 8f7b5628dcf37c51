/*
 * Steps one SoundCuePolicy through a sequence of visibility, enabled and time readings. At each
 * step it checks whether the policy sounds and that wasVisible follows the latest reading; at the
 * end it checks that lastSound holds the time of the last sound. A cue sounds only on a rising
 * edge of visibility, while sounds are on, and at least 3 s after the previous sound. An edge that
 * does not sound is used up.
 */
#include "sound/sound_cue_policy.h"

#include <limits>

#include <gtest/gtest.h>

namespace morvi {
namespace {

TEST(SoundCuePolicy, SoundsOncePerRisingEdgeAtLeastThreeSecondsApart) {
    struct Step {
        bool visible;
        bool enabled;
        double now;
        bool sounds;
        const char* why;
    };
    const Step steps[] = {
        {false, true, 100.0, false, "not active"},
        {true, true, 100.0, true, "first rising edge"},
        {true, true, 100.5, false, "still active"},
        {false, true, 101.0, false, "released"},
        {true, true, 102.0, false, "edge within 3 s"},
        {true, true, 104.0, false, "that edge is used up, even after 3 s"},
        {false, true, 104.5, false, "released"},
        {true, false, 105.0, false, "edge while sounds are off"},
        {true, true, 105.5, false, "sounds back on: the edge is used up"},
        {false, true, 106.0, false, "released"},
        {true, true, 106.0, true, "new edge 6 s after the last sound"},
        {false, true, 108.0, false, "released"},
        {true, true, 109.0, true, "exactly 3 s after the last sound"},
        {false, true, 110.0, false, "released"},
        {true, true, std::numeric_limits<double>::quiet_NaN(), false, "no usable time"},
    };
    SoundCuePolicy policy;
    for (const Step& step : steps) {
        // All steps share one policy, so each result depends on every step before it.
        EXPECT_EQ(policy.update(step.visible, step.enabled, step.now), step.sounds) << step.why;
        EXPECT_EQ(policy.wasVisible, step.visible) << step.why;
    }
    EXPECT_EQ(policy.lastSound, 109.0);
}

}  // namespace
}  // namespace morvi
