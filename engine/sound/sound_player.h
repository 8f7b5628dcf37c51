#pragma once

#include <functional>

#include "preferences/preferences.h"

namespace morvi {

// Plays in-memory WAV files, one at a time.
class SoundPlayer {
  public:
    // Called exactly once per `play`, on any thread, possibly before `play` returns: whether
    // playback started.
    using StartReport = std::function<void(bool started)>;

    virtual ~SoundPlayer() = default;
    // Replaces whatever is playing. `volume` is 0-1.
    virtual void play(const Bytes& wave, double volume, StartReport report) = 0;
    // Silences the current sound, if any.
    virtual void stop() = 0;
};

// A requested volume as a player volume 0-1. NaN is silence: a broken number must never play
// at full volume.
double playbackVolume(double volume);

}  // namespace morvi
