#include "cue/cue_picture_filter.h"

#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace morvi {
namespace {

constexpr double kLargestBlur = 64.0;

// The pixels of an image surface in a 32-bit format, B, G, R, A (or unused) in memory: the order
// libyuv calls "ARGB".
struct Pixels {
    std::uint8_t* data;
    int width;
    int height;
    int stride;
};

std::optional<Pixels> pixels_of(cairo_surface_t* picture) {
    if (picture == nullptr || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE) {
        return std::nullopt;
    }
    const cairo_format_t format = cairo_image_surface_get_format(picture);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
        return std::nullopt;
    }
    const Pixels pixels{
        cairo_image_surface_get_data(picture), cairo_image_surface_get_width(picture),
        cairo_image_surface_get_height(picture), cairo_image_surface_get_stride(picture)};
    if (pixels.data == nullptr || pixels.width <= 0 || pixels.height <= 0) {
        return std::nullopt;
    }
    return pixels;
}

// The radii of three box blurs whose succession comes closest to a Gaussian of standard deviation
// `sigma` (boxes of odd widths w and w + 2, as many of each as make the variances add up).
std::vector<int> box_radii_for_gaussian(double sigma) {
    constexpr int kBoxes = 3;
    const double variance = sigma * sigma;
    int narrow = static_cast<int>(std::floor(std::sqrt(12.0 * variance / kBoxes + 1.0)));
    if (narrow % 2 == 0) {
        --narrow;
    }
    const double narrow_count =
        (12.0 * variance - kBoxes * narrow * narrow - 4.0 * kBoxes * narrow - 3.0 * kBoxes) /
        (-4.0 * narrow - 4.0);
    const int narrow_boxes = std::clamp(static_cast<int>(std::lround(narrow_count)), 0, kBoxes);
    std::vector<int> radii;
    for (int box = 0; box < kBoxes; ++box) {
        const int width = box < narrow_boxes ? narrow : narrow + 2;
        if (width > 1) {
            radii.push_back((width - 1) / 2);
        }
    }
    return radii;
}

// One box blur down the columns of bytes: each output byte is the rounded mean of the 2 × radius
// + 1 bytes above and below it in the same column, the picture's first and last rows repeated
// beyond its edges. A running sum per column keeps the cost independent of the radius, and the
// rounding exact: a plain area keeps its value. (libyuv's ARGBBlur rounds its means down through
// an approximate reciprocal, which would darken plain white by a level at every pass.)
void box_blur_columns(const std::uint8_t* source, std::ptrdiff_t source_stride,
                      std::uint8_t* target, std::ptrdiff_t target_stride, int row_bytes, int rows,
                      int radius, std::vector<std::uint32_t>& sums) {
    // The mean as a fixed-point product: 255 × (2 × radius + 1) × scale stays below 2^32.
    constexpr int kShift = 22;
    const std::uint32_t box = 2 * static_cast<std::uint32_t>(radius) + 1;
    const std::uint32_t scale = ((1u << kShift) + box / 2) / box;
    const std::uint32_t half = 1u << (kShift - 1);
    const auto row = [&](int y) { return source + std::clamp(y, 0, rows - 1) * source_stride; };

    sums.assign(static_cast<std::size_t>(row_bytes), 0);
    for (int y = -radius; y <= radius; ++y) {
        const std::uint8_t* in = row(y);
        for (int i = 0; i < row_bytes; ++i) {
            sums[i] += in[i];
        }
    }
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* out = target + y * target_stride;
        const std::uint8_t* entering = row(y + radius + 1);
        const std::uint8_t* leaving = row(y - radius);
        for (int i = 0; i < row_bytes; ++i) {
            out[i] = static_cast<std::uint8_t>((sums[i] * scale + half) >> kShift);
            sums[i] = sums[i] + entering[i] - leaving[i];
        }
    }
}

// Runs the box blurs down the columns of `source`, each into one of the two buffers in turn
// (`source` may be the second); returns the buffer holding the last.
std::uint8_t* blur_down(const std::uint8_t* source, std::ptrdiff_t source_stride, int row_bytes,
                        int rows, const std::vector<int>& radii, std::uint8_t* first,
                        std::uint8_t* second, std::vector<std::uint32_t>& sums) {
    const std::uint8_t* in = source;
    std::ptrdiff_t in_stride = source_stride;
    std::uint8_t* out = first;
    std::uint8_t* spare = second;
    for (const int radius : radii) {
        box_blur_columns(in, in_stride, out, row_bytes, row_bytes, rows, radius, sums);
        in = out;
        in_stride = row_bytes;
        std::swap(out, spare);
    }
    return spare;
}

// Rec. 601 luma weights in libyuv's channel order (blue, green, red).
constexpr std::array<double, 3> kLuma{0.114, 0.587, 0.299};

// The colour matrix (64ths, libyuv's order) that moves each colour toward its luma by 1 −
// `amount`. Each row's 64ths are rounded so that they still add up to exactly 64 (the largest
// remainders rounded up), so a grey stays the same grey; at 0 the three colour rows are equal, so
// the result is grey.
std::array<std::int8_t, 16> saturation_matrix(double amount) {
    std::array<std::int8_t, 16> matrix{};
    for (int out = 0; out < 3; ++out) {
        std::array<double, 3> exact{};
        for (int in = 0; in < 3; ++in) {
            exact[in] = 64.0 * ((1.0 - amount) * kLuma[in] + (in == out ? amount : 0.0));
        }
        std::array<int, 3> rounded{};
        int missing = 64;
        for (int in = 0; in < 3; ++in) {
            rounded[in] = static_cast<int>(std::floor(exact[in]));
            missing -= rounded[in];
        }
        std::array<int, 3> by_remainder{0, 1, 2};
        std::sort(by_remainder.begin(), by_remainder.end(),
                  [&](int a, int b) { return exact[a] - rounded[a] > exact[b] - rounded[b]; });
        for (int i = 0; i < std::clamp(missing, 0, 3); ++i) {
            ++rounded[by_remainder[i]];
        }
        for (int in = 0; in < 3; ++in) {
            matrix[out * 4 + in] = static_cast<std::int8_t>(rounded[in]);
        }
    }
    matrix[15] = 64;  // alpha (or the unused byte) as it is
    return matrix;
}

}  // namespace

void blur_cue_picture(cairo_surface_t* picture, double radius) {
    if (!(radius >= 0.5)) {
        return;
    }
    const std::vector<int> radii = box_radii_for_gaussian(std::min(radius, kLargestBlur));
    const std::optional<Pixels> pixels = pixels_of(picture);
    if (radii.empty() || !pixels) {
        return;
    }
    cairo_surface_flush(picture);
    const int width = pixels->width;
    const int height = pixels->height;
    // Separable: the boxes down the columns, then, on the picture turned a quarter, down its
    // columns again, which were the rows.
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> first(bytes);
    std::vector<std::uint8_t> second(bytes);
    std::vector<std::uint32_t> sums;
    std::uint8_t* down = blur_down(pixels->data, pixels->stride, width * 4, height, radii,
                                   first.data(), second.data(), sums);
    std::uint8_t* turned = down == first.data() ? second.data() : first.data();
    libyuv::ARGBRotate(down, width * 4, turned, height * 4, width, height, libyuv::kRotate90);
    std::uint8_t* across =
        blur_down(turned, height * 4, height * 4, width, radii, down, turned, sums);
    libyuv::ARGBRotate(across, height * 4, pixels->data, pixels->stride, height, width,
                       libyuv::kRotate270);
    cairo_surface_mark_dirty(picture);
}

void saturate_cue_picture(cairo_surface_t* picture, double amount) {
    if (std::isnan(amount)) {
        return;
    }
    const double clamped = std::clamp(amount, 0.0, 1.0);
    const std::optional<Pixels> pixels = pixels_of(picture);
    if (clamped == 1.0 || !pixels) {
        return;
    }
    cairo_surface_flush(picture);
    const std::array<std::int8_t, 16> matrix = saturation_matrix(clamped);
    libyuv::ARGBColorMatrix(pixels->data, pixels->stride, pixels->data, pixels->stride,
                            matrix.data(), pixels->width, pixels->height);
    cairo_surface_mark_dirty(picture);
}

}  // namespace morvi
