#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/bgra_frame.h"
#include "preview/preview_frame.h"

namespace morvi {

struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

// The preview picture's size for a frame: scaled down to at most the preview width, never up.
PixelSize preview_size(int width, int height);

// Turns camera frames into preview pictures: scaled, JPEG-encoded, base64. Keeps its scaling
// buffer and JPEG compressor between frames, so one encoder serves one thread at a time.
class PreviewEncoder {
  public:
    PreviewEncoder();
    ~PreviewEncoder();
    PreviewEncoder(const PreviewEncoder&) = delete;
    PreviewEncoder& operator=(const PreviewEncoder&) = delete;

    // None when the frame's pixels do not match its size or a step fails.
    std::optional<PreviewImage> encode(const BgraFrame& frame);

  private:
    void* compressor_;
    std::vector<std::uint8_t> scaled_;
};

}  // namespace morvi
