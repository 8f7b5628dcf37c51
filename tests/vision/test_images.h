#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "analysis/bgra_frame.h"

namespace morvi::test {

// Photos that Debian ships (opencv-doc, python3-skimage).
inline const std::filesystem::path kAstronautPhoto =
    "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
inline const std::filesystem::path kHandPhoto =
    "/usr/share/doc/opencv-doc/opencv4/html/handSrc.jpg";
inline const std::filesystem::path kRaisedHandPhoto =
    "/usr/share/doc/opencv-doc/opencv4/html/Back_Projection1_Source_Image.jpg";

// A BGRA picture that tests build and change; frame() hands a copy to a detector.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;  // top row first, 4 bytes a pixel, no padding

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), bgra(static_cast<std::size_t>(w) * h * 4, 255) {}

    std::uint8_t* pixel(int x, int y) {
        return &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    BgraFrame frame() const;
};

// Decodes a JPEG or PNG file; none when it cannot be read.
std::optional<Picture> load_image(const std::filesystem::path& file);

bool save_png(const Picture& picture, const std::filesystem::path& file);

}  // namespace morvi::test
