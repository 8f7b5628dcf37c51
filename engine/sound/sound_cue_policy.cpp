/*
 * Decides on each update whether an approach cue sounds.
 */
#include "sound/sound_cue_policy.h"

namespace morvi {

namespace {
constexpr double kMinSpacingSeconds = 3.0;
}

bool SoundCuePolicy::update(bool visible, bool enabled, double now) {
    if (!visible) {
        wasVisible = false;
        return false;
    }
    const bool risingEdge = !wasVisible;
    wasVisible = true;
    // Written negated so that a NaN `now` never sounds; the initial minus infinity lets the first
    // edge pass.
    if (!risingEdge || !enabled || !(now - lastSound >= kMinSpacingSeconds))
        return false;
    lastSound = now;
    return true;
}

}  // namespace morvi
