#pragma once

#include <cstdint>

#include "preferences/preferences.h"

namespace morvi {

inline constexpr std::uint32_t kWaveSampleRate = 44100;

// Renders a sound preset (any number, limited to 0-4) into a mono 16-bit WAV file at 44.1 kHz.
Bytes makeWave(std::int64_t preset);

}  // namespace morvi
