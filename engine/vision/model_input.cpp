#include "vision/model_input.h"

#include <algorithm>
#include <cmath>

#include <libyuv/scale_argb.h>

namespace morvi::vision {

namespace {

constexpr float kByte = 1.0f / 255.0f;

// Clamps to [0, limit]; NaN becomes 0.
double clamp_coordinate(double value, double limit) {
    if (!(value >= 0)) {
        return 0;
    }
    return value <= limit ? value : limit;
}

}  // namespace

bool readable(const BgraFrame& frame) {
    if (frame.empty() || frame.stride < 4 * static_cast<long long>(frame.width)) {
        return false;
    }
    const auto needed = static_cast<unsigned long long>(frame.stride) * (frame.height - 1) +
                        4ull * static_cast<unsigned long long>(frame.width);
    return frame.pixels->size() >= needed;
}

Letterbox fill_letterboxed(const BgraFrame& frame, int size, float low, float high,
                           std::vector<float>& tensor, std::vector<std::uint8_t>& scratch) {
    const double scale =
        std::min(static_cast<double>(size) / frame.width, static_cast<double>(size) / frame.height);
    const int width = std::clamp(static_cast<int>(std::lround(frame.width * scale)), 1, size);
    const int height = std::clamp(static_cast<int>(std::lround(frame.height * scale)), 1, size);
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;

    scratch.resize(static_cast<std::size_t>(width) * height * 4);
    libyuv::ARGBScale(frame.row(0), frame.stride, frame.width, frame.height, scratch.data(),
                      width * 4, width, height, libyuv::kFilterBilinear);

    const std::size_t plane = static_cast<std::size_t>(size) * size;
    tensor.assign(3 * plane, low);
    const float factor = (high - low) * kByte;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = scratch.data() + static_cast<std::size_t>(y) * width * 4;
        const std::size_t row = static_cast<std::size_t>(y + top) * size + left;
        for (int x = 0; x < width; ++x, source += 4) {
            tensor[row + x] = low + factor * source[2];
            tensor[plane + row + x] = low + factor * source[1];
            tensor[2 * plane + row + x] = low + factor * source[0];
        }
    }
    return {size, static_cast<double>(width) / frame.width,
            static_cast<double>(height) / frame.height, static_cast<double>(left),
            static_cast<double>(top)};
}

void fill_crop(const BgraFrame& frame, const RotatedRect& rect, int size,
               std::vector<float>& tensor) {
    const std::size_t plane = static_cast<std::size_t>(size) * size;
    tensor.resize(3 * plane);
    const Vec2 origin = rect_point(rect, 0.5 / size, 0.5 / size);
    const Vec2 right = rect_point(rect, 1.5 / size, 0.5 / size);
    const Vec2 down = rect_point(rect, 0.5 / size, 1.5 / size);
    const Vec2 stepU{right.x - origin.x, right.y - origin.y};
    const Vec2 stepV{down.x - origin.x, down.y - origin.y};
    const double maxX = frame.width - 1;
    const double maxY = frame.height - 1;

    float* red = tensor.data();
    float* green = red + plane;
    float* blue = green + plane;
    for (int v = 0; v < size; ++v) {
        // Pixel centres sit at +0.5.
        double rowX = origin.x + v * stepV.x - 0.5;
        double rowY = origin.y + v * stepV.y - 0.5;
        for (int u = 0; u < size; ++u, rowX += stepU.x, rowY += stepU.y) {
            const double x = clamp_coordinate(rowX, maxX);
            const double y = clamp_coordinate(rowY, maxY);
            const int x0 = static_cast<int>(x);
            const int y0 = static_cast<int>(y);
            const float fx = static_cast<float>(x - x0);
            const float fy = static_cast<float>(y - y0);
            const int across = x0 + 1 < frame.width ? 4 : 0;
            const std::uint8_t* p = frame.row(y0) + 4 * x0;
            const std::uint8_t* q = y0 + 1 < frame.height ? p + frame.stride : p;
            const float w00 = (1 - fx) * (1 - fy), w01 = fx * (1 - fy);
            const float w10 = (1 - fx) * fy, w11 = fx * fy;
            // BGRA in memory; the models want R, G, B planes.
            const auto sample = [&](int c) {
                return (w00 * p[c] + w01 * p[across + c] + w10 * q[c] + w11 * q[across + c]) *
                       kByte;
            };
            *blue++ = sample(0);
            *green++ = sample(1);
            *red++ = sample(2);
        }
    }
}

}  // namespace morvi::vision
