#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "preferences/preferences.h"

namespace morvi {

// 16-bit linear PCM samples as a WAV file (RIFF, one "fmt " and one "data" chunk).
Bytes encodeWave(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                 std::uint16_t channels);

// Interleaved 16-bit samples of a WAV file.
struct PcmClip {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::vector<std::int16_t> samples;
};

// Reads a 16-bit linear PCM WAV file; anything else, or a damaged file, gives none.
std::optional<PcmClip> decodeWave(const Bytes& wave);

}  // namespace morvi
