#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace morvi {

// One camera picture in 32-bit BGRA (B, G, R, A bytes in memory), top row first. The pixels
// are shared, never borrowed from a camera's reusable buffers, so a frame may outlive the
// capture call that produced it (the preview encodes it on another queue).
struct BgraFrame {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, at least 4 * width
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;

    bool empty() const { return width <= 0 || height <= 0 || !pixels; }
    const std::uint8_t* row(int y) const {
        return pixels->data() + static_cast<std::size_t>(y) * stride;
    }
};

}  // namespace morvi
