/*
 * Renders a preset by adding each note into a silent floating-point buffer, then converting that
 * buffer to 16-bit samples and a mono WAV. Each note has an exponential attack and decay and is
 * scaled by a fixed gain. The buffer runs a short tail past the last note's end.
 */
#include "sound/wave_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "sound/sound_presets.h"
#include "sound/wav_format.h"

namespace morvi {

namespace {

constexpr double kRate = kWaveSampleRate;
constexpr double kTailSeconds = 0.03;
constexpr double kAttackSeconds = 0.018;
constexpr double kGain = 0.22;
// The pitch of the gliding sawtooth falls to this fraction of its frequency by the note's end.
constexpr double kGlideRatio = 0.58;

// Rises exponentially from 0.0001 to 0.8 over the attack, then falls exponentially back to
// 0.0001 at the note's end.
double envelope(double t, double duration) {
    // At the attack's end both branches give 0.8, and at t = duration the decay reaches 0.8 ×
    // 0.000125 = 0.0001.
    if (t < kAttackSeconds)
        return 0.0001 * std::pow(8000.0, t / kAttackSeconds);
    return 0.8 * std::pow(0.000125, (t - kAttackSeconds) / (duration - kAttackSeconds));
}

void addNote(std::vector<double>& buffer, const Note& note) {
    const auto count = static_cast<std::size_t>(note.duration * kRate);
    const auto first = static_cast<std::size_t>(note.start * kRate);
    double phase = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double t = static_cast<double>(j) / kRate;
        double value;
        if (note.shape == Waveform::glidingSawtooth) {
            // Phase is accumulated per sample, so the falling pitch never jumps: 260 Hz ends near
            // 151 Hz.
            phase += note.frequency * std::pow(kGlideRatio, t / note.duration) / kRate;
            value = 2 * (phase - std::floor(phase)) - 1;
        } else {
            phase += note.frequency / kRate;
            const double sine = std::sin(2 * std::numbers::pi * phase);
            switch (note.shape) {
                case Waveform::square:
                    value = sine >= 0 ? 1.0 : -1.0;
                    break;
                case Waveform::triangle:
                    // asin of the sine folds it into a straight-sided wave within -1 to 1.
                    value = std::asin(sine) * 2 / std::numbers::pi;
                    break;
                default:
                    value = sine;
                    break;
            }
        }
        buffer[first + j] += value * envelope(t, note.duration) * kGain;
    }
}

std::int16_t toSample(double x) {
    if (x >= 1)
        return 32767;
    // Values beyond the range are clipped; -1 becomes -32767.
    return static_cast<std::int16_t>(std::max(x, -1.0) * 32767);
}

}  // namespace

Bytes makeWave(std::int64_t preset) {
    const auto notes = presetNotes(clampPreset(preset));
    double end = 0;
    for (const Note& note : notes)
        end = std::max(end, note.start + note.duration);
    // Preset 1 ends at 0.22 s, so the buffer holds about 0.25 s, roughly 11025 samples. Each note
    // fits, because its start plus duration is at most the end.
    std::vector<double> buffer(static_cast<std::size_t>((end + kTailSeconds) * kRate), 0.0);
    for (const Note& note : notes)
        addNote(buffer, note);

    std::vector<std::int16_t> samples(buffer.size());
    std::transform(buffer.begin(), buffer.end(), samples.begin(), toSample);
    return encodeWave(samples, kWaveSampleRate, 1);
}

}  // namespace morvi
