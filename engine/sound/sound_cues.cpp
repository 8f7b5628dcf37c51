/*
 * Keeps the user's sound settings, persists them as JSON under the sound key, and turns cue and
 * test requests into request and start events.
 */
#include "sound/sound_cues.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/engine_keys.h"
#include "sound/sound_presets.h"

namespace morvi {

SoundCues::SoundCues(SoundPreferences stored, Preferences& defaults, SerialQueue& engineQueue,
                     NativeAudio& audio, EventSink events)
    : soundPreferences_(stored),
      defaults_(defaults),
      engineQueue_(engineQueue),
      audio_(audio),
      events_(std::move(events)) {}

void SoundCues::configureSound(bool enabled, std::int64_t preset, double volume, bool preview) {
    // A broken number must neither play at full volume nor replace the user's volume.
    const double usable = std::isfinite(volume) ? volume : soundPreferences_.volume;
    if (preview) {
        playCue(preset, usable);
        return;
    }
    // Cancelling stops a cue that is playing or waiting; storing the setting alone would not.
    if (!enabled)
        audio_.cancel();
    soundPreferences_.enabled = enabled;
    soundPreferences_.preset = clampPreset(preset);
    soundPreferences_.volume = std::clamp(usable, 0.0, 1.0);
    const std::string text = soundPreferences_.json();
    defaults_.set(kSoundKey, Bytes(text.begin(), text.end()));
}

void SoundCues::playCue(std::int64_t preset, double volume) {
    // Sent before the request is queued, so it always precedes its start event.
    events_(EngineEvent::SoundRequest, 0, 0);
    audio_.play(preset, volume,
                [queue = &engineQueue_, events = events_](double latencyMs, bool started) {
                    queue->async([events, latencyMs, started] {
                        events(EngineEvent::SoundStart, latencyMs, started ? 1 : 0);
                    });
                });
}

}  // namespace morvi
