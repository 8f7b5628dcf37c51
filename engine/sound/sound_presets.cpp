/*
 * Holds the five presets as constant note tables and maps any preset number onto them.
 */
#include "sound/sound_presets.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace morvi {

namespace {

constexpr std::array<Note, 2> kPreset0{
    {{420, 0, 0.08, Waveform::sine}, {760, 0.07, 0.12, Waveform::sine}}};
constexpr std::array<Note, 2> kPreset1{
    {{240, 0, 0.08, Waveform::sine}, {240, 0.14, 0.08, Waveform::sine}}};
constexpr std::array<Note, 3> kPreset2{{{392, 0, 0.22, Waveform::triangle},
                                        {494, 0.26, 0.28, Waveform::triangle},
                                        {587, 0.56, 0.34, Waveform::triangle}}};
constexpr std::array<Note, 3> kPreset3{{{660, 0, 0.07, Waveform::square},
                                        {520, 0.09, 0.07, Waveform::square},
                                        {780, 0.18, 0.09, Waveform::square}}};
constexpr std::array<Note, 2> kPreset4{
    {{260, 0, 0.16, Waveform::glidingSawtooth}, {180, 0.1, 0.22, Waveform::sine}}};

// Spans over the tables above, indexed by preset number; the tables differ in length.
constexpr std::array<std::span<const Note>, kSoundPresetCount> kPresets{
    kPreset0, kPreset1, kPreset2, kPreset3, kPreset4};

}  // namespace

int clampPreset(std::int64_t preset) {
    // Out-of-range numbers take the nearest end: -3 gives 0, and 99 gives 4.
    return static_cast<int>(std::clamp<std::int64_t>(preset, 0, kSoundPresetCount - 1));
}

std::span<const Note> presetNotes(int preset) {
    // at() throws std::out_of_range for a number outside 0-4, so callers clamp first.
    return kPresets.at(static_cast<std::size_t>(preset));
}

}  // namespace morvi
