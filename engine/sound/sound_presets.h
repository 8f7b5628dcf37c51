#pragma once

#include <cstdint>
#include <span>

namespace morvi {

enum class Waveform { sine = 0, triangle = 1, square = 2, glidingSawtooth = 3 };

// One note of a sound preset; times in seconds from the start of the sound.
struct Note {
    double frequency;
    double start;
    double duration;
    Waveform shape;
};

inline constexpr int kSoundPresetCount = 5;

// Any preset number maps to one of the presets 0-4.
int clampPreset(std::int64_t preset);

// The notes of a preset 0-4, in playing order.
std::span<const Note> presetNotes(int preset);

}  // namespace morvi
