/*
 * Tests encodeWave and decodeWave. 16-bit samples, sample rate and channel count must survive a
 * round trip. Input that is truncated, not RIFF, not 16-bit PCM, missing a sample rate, or
 * declaring more data than the file holds must decode to nothing.
 */
#include "sound/wav_format.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace morvi {
namespace {

TEST(WavFormat, SamplesReadBackFromTheirFile) {
    // Includes both 16-bit extremes.
    const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768, 1234, -4321, 7};
    const auto clip = decodeWave(encodeWave(samples, 22050, 2));
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->sampleRate, 22050u);
    EXPECT_EQ(clip->channels, 2u);
    EXPECT_EQ(clip->samples, samples);
}

TEST(WavFormat, DamagedOrForeignFilesAreRefused) {
    const Bytes good = encodeWave({1, 2, 3, 4}, 44100, 1);
    struct Case {
        const char* name;
        Bytes wave;
    };
    Bytes truncated(good.begin(), good.end() - 3);
    Bytes eightBit = good;
    // Within the 44-byte header, byte 34 holds the bits per sample, byte 20 the format code, bytes
    // 24 to 27 the sample rate and bytes 40 to 43 the data size.
    eightBit[34] = 8;
    Bytes compressed = good;
    compressed[20] = 3;
    Bytes noRate = good;
    noRate[24] = noRate[25] = noRate[26] = noRate[27] = 0;
    Bytes hugeChunk = good;
    hugeChunk[40] = hugeChunk[41] = hugeChunk[42] = hugeChunk[43] = 0xff;
    const Case cases[] = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 12)},
        {"not RIFF", Bytes(44, 'x')},
        {"data cut short", truncated},
        {"8-bit samples", eightBit},
        {"compressed", compressed},
        {"no sample rate", noRate},
        {"data size beyond the file", hugeChunk},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeWave(c.wave).has_value()) << c.name;
}

}  // namespace
}  // namespace morvi
