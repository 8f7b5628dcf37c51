/*
 * Writes and reads the minimal WAV layout used for the sound cues: a 44-byte header made of RIFF,
 * one 16-byte fmt chunk and a data chunk, all little-endian. The decoder walks the chunks in
 * order, skips unknown ones, and returns on the first data chunk that follows a fmt chunk.
 */
#include "sound/wav_format.h"

#include <cstddef>
#include <cstring>

namespace morvi {

namespace {

constexpr std::uint16_t kLinearPcm = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kFormatSize = 16;
constexpr std::size_t kHeaderSize = 44;

void storeU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xff);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void storeU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xff);
}

std::uint16_t readU16(const Bytes& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::uint32_t readU32(const Bytes& in, std::size_t at) {
    return static_cast<std::uint32_t>(in[at]) | (static_cast<std::uint32_t>(in[at + 1]) << 8) |
           (static_cast<std::uint32_t>(in[at + 2]) << 16) |
           (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

bool hasTag(const Bytes& in, std::size_t at, const char (&tag)[5]) {
    return std::memcmp(in.data() + at, tag, 4) == 0;
}

}  // namespace

Bytes encodeWave(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                 std::uint16_t channels) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
    const auto frameSize = static_cast<std::uint16_t>(channels * sizeof(std::int16_t));
    Bytes out(kHeaderSize + dataSize);
    std::uint8_t* const p = out.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its first 8 bytes: 4 for WAVE, 24 for the fmt chunk, 8
    // for the data header, then the samples.
    storeU32(p + 4, 36 + dataSize);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    storeU32(p + 16, kFormatSize);
    storeU16(p + 20, kLinearPcm);
    storeU16(p + 22, channels);
    storeU32(p + 24, sampleRate);
    // Byte rate: 44100 Hz mono gives 88200.
    storeU32(p + 28, sampleRate * frameSize);
    storeU16(p + 32, frameSize);
    storeU16(p + 34, kBitsPerSample);
    std::memcpy(p + 36, "data", 4);
    storeU32(p + 40, dataSize);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        storeU16(p + kHeaderSize + 2 * i, static_cast<std::uint16_t>(samples[i]));
    }
    return out;
}

std::optional<PcmClip> decodeWave(const Bytes& wave) {
    if (wave.size() < 12 || !hasTag(wave, 0, "RIFF") || !hasTag(wave, 8, "WAVE")) {
        return std::nullopt;
    }
    std::optional<PcmClip> format;
    std::size_t at = 12;
    // Written as a difference so it cannot overflow; at never passes the end.
    while (wave.size() - at >= kChunkHeaderSize) {
        const std::size_t size = readU32(wave, at + 4);
        const std::size_t body = at + kChunkHeaderSize;
        // Compared against the bytes left, so that body plus a huge size cannot wrap.
        if (size > wave.size() - body)
            return std::nullopt;
        if (hasTag(wave, at, "fmt ")) {
            // The fmt body holds the format tag at 0, channels at 2, sample rate at 4 and bits per
            // sample at 14.
            if (size < kFormatSize || readU16(wave, body) != kLinearPcm ||
                readU16(wave, body + 14) != kBitsPerSample) {
                return std::nullopt;
            }
            format = PcmClip{readU32(wave, body + 4), readU16(wave, body + 2), {}};
            if (format->sampleRate == 0 || format->channels == 0)
                return std::nullopt;
        } else if (hasTag(wave, at, "data")) {
            if (!format)
                return std::nullopt;
            // Whole frames only.
            const std::size_t frameSize = format->channels * sizeof(std::int16_t);
            // A stereo chunk of 10 bytes has 4-byte frames, which gives two frames and four
            // samples, with the last 2 bytes ignored.
            const std::size_t count = size / frameSize * format->channels;
            format->samples.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                // The cast back to signed restores negative samples from their two's-complement
                // bits.
                format->samples[i] = static_cast<std::int16_t>(readU16(wave, body + 2 * i));
            }
            return format;
        }
        // Chunks are padded to an even size.
        const std::size_t padded = size + (size & 1);
        // A last chunk that lacks its pad byte ends the walk with no clip.
        if (padded > wave.size() - body)
            break;
        at = body + padded;
    }
    return std::nullopt;
}

}  // namespace morvi
