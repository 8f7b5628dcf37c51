#pragma once

#include <cstdint>
#include <functional>

#include "base/engine_codes.h"
#include "base/sound_preferences.h"
#include "preferences/preferences.h"
#include "scheduling/serial_queue.h"
#include "sound/native_audio.h"

namespace morvi {

// The engine's side of sound cues: the user's sound settings, the test sound and the cue sound
// with their request and start events. Engine queue only.
class SoundCues {
  public:
    using EventSink = std::function<void(EngineEvent event, double a, double b)>;

    // `stored`: the settings read at start-up. Events go to `events` on the engine queue.
    SoundCues(SoundPreferences stored, Preferences& defaults, SerialQueue& engineQueue,
              NativeAudio& audio, EventSink events);

    // With `preview`, plays the preset once as a test, also while sounds are off, and changes
    // nothing. Otherwise stores the settings: the preset limited to 0-4, the volume to 0-1; a
    // volume that is not finite keeps the current one. Switching sounds off cancels any sound.
    void configureSound(bool enabled, std::int64_t preset, double volume, bool preview);
    // Sends the request event now and the start event once playback started or failed.
    void playCue(std::int64_t preset, double volume);

    const SoundPreferences& soundPreferences() const { return soundPreferences_; }

  private:
    SoundPreferences soundPreferences_;
    Preferences& defaults_;
    SerialQueue& engineQueue_;
    NativeAudio& audio_;
    EventSink events_;
};

}  // namespace morvi
