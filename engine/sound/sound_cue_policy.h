#pragma once

#include <limits>

namespace morvi {

// When an approach may sound: once per rising edge of the gate's active flag, at least three
// seconds after the previous sound, only with sounds switched on. An edge that cannot sound
// (sounds off, too soon) is used up; the same active stretch never sounds later.
struct SoundCuePolicy {
    bool wasVisible = false;
    double lastSound = -std::numeric_limits<double>::infinity();

    // `now` in monotonic seconds; true when a sound is to be played now.
    bool update(bool visible, bool enabled, double now);
};

}  // namespace morvi
