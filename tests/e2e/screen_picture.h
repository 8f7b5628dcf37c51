#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <X11/Xlib.h>

namespace morvi::test {

// A picture of what the X server shows, one 0x00RRGGBB value a pixel, row by row.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }

    // What the screen shows now, after every window and the compositor; nothing when it cannot
    // be read.
    static std::optional<ScreenPicture> of_screen(Display* display);
    // The same of a few rows only, one above the other: quick enough to follow a cue frame by
    // frame.
    static std::optional<ScreenPicture> of_screen_rows(Display* display,
                                                       const std::vector<int>& rows);
    // These rows of the picture, one above the other.
    ScreenPicture rows(const std::vector<int>& ys) const;

    // Keeps the picture as a PNG file; false when it cannot be written.
    bool save_png(const std::filesystem::path& file) const;
};

}  // namespace morvi::test
