/*
 * Renders each preset once into a cached WAV on the preparation queue and plays it through the
 * player on the UI queue. A request goes to the preparation queue and then to the UI queue,
 * carrying the generation it took. A newer request or a cancel advances the atomic counter first,
 * so the stale request reports "not started" instead of playing.
 */
#include "sound/native_audio.h"

#include "sound/sound_presets.h"
#include "sound/wave_synthesis.h"

namespace morvi {

NativeAudio::NativeAudio(SerialQueue& ui, SerialQueue& preparation, const Clock& clock,
                         SoundPlayer& player)
    : ui_(ui), preparation_(preparation), clock_(clock), player_(player) {
    for (int preset = 0; preset < kSoundPresetCount; ++preset) {
        preparation_.async([this, preset] { wave(preset); });
    }
}

void NativeAudio::play(std::int64_t preset, double volume, Completion completion) {
    const double requested = clock_.monotonicSeconds();
    // Taken on the calling thread, before either queue hop.
    const std::int64_t token = ++generation_;
    preparation_.async([this, preset, volume, token, requested, completion] {
        auto data = wave(clampPreset(preset));
        ui_.async([this, data, volume, token, requested, completion] {
            if (generation_.load() != token) {
                report(completion, requested, false);
                return;
            }
            player_.stop();
            player_.play(*data, playbackVolume(volume),
                         [this, requested, completion](bool started) {
                             report(completion, requested, started);
                         });
        });
    });
}

void NativeAudio::cancel() {
    ++generation_;
    ui_.async([this] { player_.stop(); });
}

std::shared_ptr<const Bytes> NativeAudio::wave(int preset) {
    // Renders lazily on first use; later calls share the same bytes.
    auto& slot = waves_[preset];
    if (!slot)
        slot = std::make_shared<const Bytes>(makeWave(preset));
    return slot;
}

void NativeAudio::report(const Completion& completion, double requested, bool started) const {
    if (completion)
        completion((clock_.monotonicSeconds() - requested) * 1000, started);
}

}  // namespace morvi
