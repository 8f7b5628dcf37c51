#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvi::test {

// A picture of what the screen shows, one 0x00RRGGBB value a pixel, row by row.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }

    // These rows of the picture, one above the other.
    ScreenPicture rows(const std::vector<int>& ys) const {
        ScreenPicture picked{width, 0, {}};
        for (const int y : ys) {
            const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
            picked.pixels.insert(picked.pixels.end(), start, start + width);
            ++picked.height;
        }
        return picked;
    }
};

}  // namespace morvi::test
