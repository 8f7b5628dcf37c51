#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/bgra_frame.h"

namespace morvi {

using Bgra = std::array<std::uint8_t, 4>;

// A frame whose top half is `top` and bottom half `bottom`; rows padded to `stride` bytes
// (0: no padding) with bytes that are neither colour.
BgraFrame two_tone_frame(int width, int height, Bgra top, Bgra bottom, int stride = 0);

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;  // tightly packed, top row first

    Bgra pixel(int x, int y) const;
};

// The picture behind a preview's base64 JPEG, or none when it does not decode.
std::optional<DecodedPicture> decode_preview_image(const std::string& base64);

}  // namespace morvi
