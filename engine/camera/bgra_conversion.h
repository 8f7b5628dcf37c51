#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "analysis/bgra_frame.h"

namespace morvi {

// Turns camera pictures into fresh BGRA frames. Holds a JPEG decoder, so use one per thread.
class BgraConverter {
  public:
    BgraConverter();
    ~BgraConverter();
    BgraConverter(const BgraConverter&) = delete;
    BgraConverter& operator=(const BgraConverter&) = delete;

    // The four-character codes `convert` takes: YUYV and Motion-JPEG.
    static bool supports(std::uint32_t fourcc);

    // Nothing when the format is not supported, the size is out of range, the data is shorter
    // than the picture needs or the JPEG cannot be decoded. A JPEG's own size wins over the one
    // given.
    std::optional<BgraFrame> convert(std::uint32_t fourcc, int width, int height, int bytesPerLine,
                                     std::span<const std::uint8_t> data);

  private:
    std::optional<BgraFrame> fromYuyv(int width, int height, int bytesPerLine,
                                      std::span<const std::uint8_t> data);
    std::optional<BgraFrame> fromJpeg(std::span<const std::uint8_t> data);

    void* jpeg_;  // tjhandle
};

}  // namespace morvi
