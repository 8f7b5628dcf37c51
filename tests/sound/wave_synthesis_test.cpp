/*
 * Checks the waves makeWave builds for presets 0 to 4. The checks cover the 44-byte header of a
 * 44.1 kHz mono 16-bit PCM file, the silent tail after the last note, the peak level, the pitch
 * counted by zero crossings, sample values recomputed from the note formula, and the limiting of
 * out-of-range preset numbers. kPresets gives each preset's sample count and the sample where its
 * sound ends.
 */
#include "sound/wave_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "sound/wav_format.h"

namespace morvi {
namespace {

// Little-endian read. The top byte is widened to unsigned before the shift so that bit 31 never
// lands in a signed int.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::string tag(const Bytes& b, std::size_t at, std::size_t length) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + length));
}

struct Preset {
    int preset;
    std::uint32_t samples;
    // First sample after the last note has ended: only the silent tail follows.
    std::size_t soundEnd;
};

// Example: preset 0 has 9702 samples, which is 0.22 s at 44100 Hz, and is silent from sample 8379,
// the last 1323 samples or 30 ms.
constexpr Preset kPresets[] = {
    {0, 9702, 8379}, {1, 11025, 9702}, {2, 41013, 39690}, {3, 13230, 11907}, {4, 15434, 14112},
};

TEST(WaveSynthesis, EachPresetIsAMono16BitWaveOfItsLength) {
    for (const Preset& p : kPresets) {
        SCOPED_TRACE(p.preset);
        const Bytes wave = makeWave(p.preset);
        // The size is 44 header bytes plus two bytes per sample, so preset 0's 9702 samples make
        // 19448 bytes.
        ASSERT_EQ(wave.size(), 44 + 2 * p.samples);
        EXPECT_EQ(tag(wave, 0, 4), "RIFF");
        // The RIFF size counts every byte after the first 8.
        EXPECT_EQ(u32(wave, 4), 36 + 2 * p.samples);
        EXPECT_EQ(tag(wave, 8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(wave, 16), 16u);
        EXPECT_EQ(u16(wave, 20), 1u);
        EXPECT_EQ(u16(wave, 22), 1u);
        EXPECT_EQ(u32(wave, 24), 44100u);
        // The byte rate is 44100 × 2 and the block align is 2, as one 16-bit channel needs.
        EXPECT_EQ(u32(wave, 28), 88200u);
        EXPECT_EQ(u16(wave, 32), 2u);
        EXPECT_EQ(u16(wave, 34), 16u);
        EXPECT_EQ(tag(wave, 36, 4), "data");
        EXPECT_EQ(u32(wave, 40), 2 * p.samples);
    }
}

TEST(WaveSynthesis, NotesSoundWhereTheyArePlacedAndTheTailIsSilent) {
    for (const Preset& p : kPresets) {
        SCOPED_TRACE(p.preset);
        const auto clip = decodeWave(makeWave(p.preset));
        ASSERT_TRUE(clip.has_value());
        const auto& s = clip->samples;
        EXPECT_TRUE(std::all_of(s.begin() + static_cast<std::ptrdiff_t>(p.soundEnd), s.end(),
                                [](std::int16_t x) { return x == 0; }));
        const auto peak = std::abs(*std::max_element(
            s.begin(), s.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
        // The envelope peaks at 0.8 and every note is mixed at 0.22 of full scale.
        EXPECT_GT(peak, 0.5 * 0.8 * 0.22 * 32767);
        EXPECT_LT(peak, 1.05 * 0.8 * 0.22 * 32767);
    }
    // Preset 1 is two 80 ms notes with a 60 ms pause between them.
    const auto twoBeeps = decodeWave(makeWave(1))->samples;
    // At 44100 Hz, 80 ms is 3528 samples and 60 ms is 2646, so samples 3528 to 6173 are the pause
    // and the second note starts at 6174.
    EXPECT_TRUE(std::all_of(twoBeeps.begin() + 3528, twoBeeps.begin() + 6174,
                            [](std::int16_t x) { return x == 0; }));
    // 800 samples is just past the 18 ms attack (about 794 samples), near the second note's
    // loudest point.
    EXPECT_NE(twoBeeps[6174 + 800], 0);
}

TEST(WaveSynthesis, NotesHaveTheirPitch) {
    struct Note {
        int preset;
        std::size_t begin;
        std::size_t end;
        double frequency;
        double seconds;
    };
    // Notes that do not overlap another; a tone crosses zero twice per period. The last few
    // periods fade below one step of 16 bits and are lost.
    const Note notes[] = {
        {1, 0, 3528, 240, 0.08},       // sine
        {2, 11466, 23814, 494, 0.28},  // triangle
        {3, 7938, 11907, 780, 0.09},   // square
    };
    for (const Note& n : notes) {
        SCOPED_TRACE(n.preset);
        const auto s = decodeWave(makeWave(n.preset))->samples;
        int crossings = 0;
        int sign = 0;
        for (std::size_t i = n.begin; i < n.end; ++i) {
            // The sign is -1, 0 or 1. Zero samples neither count nor reset the last sign, so a run
            // of zeros between two signs counts once at most.
            const int now = (s[i] > 0) - (s[i] < 0);
            if (now != 0 && sign != 0 && now != sign)
                ++crossings;
            if (now != 0)
                sign = now;
        }
        // Example: 240 Hz for 0.08 s gives 38.4 expected crossings, and counts from 34.48 to 39.4
        // pass.
        const double expected = 2 * n.frequency * n.seconds;
        EXPECT_LE(crossings, expected + 1);
        EXPECT_GE(crossings, expected * 0.95 - 2);
    }
}

TEST(WaveSynthesis, SamplesFollowTheNoteFormula) {
    struct Note {
        int preset;
        std::size_t start;
        double frequency;
        double duration;
        bool triangle;
    };
    // Notes that overlap no other.
    const Note notes[] = {{1, 6174, 240, 0.08, false}, {2, 11466, 494, 0.28, true}};
    for (const Note& n : notes) {
        SCOPED_TRACE(n.preset);
        const auto s = decodeWave(makeWave(n.preset))->samples;
        for (std::size_t j : {40u, 300u, 795u, 1000u, 2000u, 3000u}) {
            const double t = j / 44100.0;
            // The phase uses j + 1 while the envelope uses j / 44100.
            const double sine = std::sin(2 * std::numbers::pi * (j + 1) * n.frequency / 44100);
            const double value = n.triangle ? std::asin(sine) * 2 / std::numbers::pi : sine;
            // The envelope rises from 0.0001 by a factor of 8000 to 0.8 over 18 ms, then falls by
            // a factor of 0.000125 back to 0.0001 at the note's end.
            const double envelope =
                t < 0.018 ? 0.0001 * std::pow(8000, t / 0.018)
                          : 0.8 * std::pow(0.000125, (t - 0.018) / (n.duration - 0.018));
            // Each sample must lie within one 16-bit step of the formula's value truncated toward
            // zero.
            EXPECT_NEAR(s[n.start + j], std::trunc(value * envelope * 0.22 * 32767), 1) << j;
        }
    }
}

TEST(WaveSynthesis, PresetNumbersOutsideTheRangeUseTheNearestPreset) {
    // Out-of-range presets clamp: -7 gives preset 0, and both 5 and INT64_MAX give preset 4.
    EXPECT_EQ(makeWave(-7), makeWave(0));
    EXPECT_EQ(makeWave(5), makeWave(4));
    EXPECT_EQ(makeWave(INT64_MAX), makeWave(4));
}

}  // namespace
}  // namespace morvi
