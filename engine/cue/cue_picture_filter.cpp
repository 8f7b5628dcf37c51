#include "cue/cue_picture_filter.h"

#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cue/mapped_pixels.h"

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

// One row of a box blur down the columns: each byte the mean of its column's sum, rounded (the sum
// times 2^16 / box, both in 16 bits, which the processor multiplies many at once: exact up to
// boxes of 21 bytes, a blur radius of 10, and at most a level above beyond; a plain column keeps
// its value at any size); then each sum moved a row down, which 16 bits hold for any box up to 257
// bytes. The pointers never overlap, which the compiler is told so that it can do many bytes at
// once. The sanitizers' checks of every byte would make this loop, where a blur spends its time,
// ten times slower, so that a sanitized build's blur outlasts a short cue; it is left unchecked,
// its bounds set by box_blur_columns, which is checked.
[[gnu::always_inline, gnu::no_sanitize("address", "undefined")]] inline void
write_row_and_slide_loop(std::uint16_t* __restrict sums, std::uint8_t* __restrict out,
                         const std::uint8_t* __restrict entering,
                         const std::uint8_t* __restrict leaving, int count,
                         std::uint16_t reciprocal) {
    for (int i = 0; i < count; ++i) {
        // The product's high half, plus one when its low half reaches a half.
        const auto high = static_cast<std::uint16_t>(
            (static_cast<std::uint32_t>(sums[i]) * static_cast<std::uint32_t>(reciprocal)) >> 16);
        const auto low = static_cast<std::uint16_t>(sums[i] * reciprocal);
        out[i] = static_cast<std::uint8_t>(high + (low >> 15));
        sums[i] = static_cast<std::uint16_t>(sums[i] + entering[i] - leaving[i]);
    }
}

[[gnu::no_sanitize("address", "undefined")]] void write_row_and_slide_plain(
    std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
    const std::uint8_t* leaving, int count, std::uint16_t reciprocal) {
    write_row_and_slide_loop(sums, out, entering, leaving, count, reciprocal);
}

#if defined(__x86_64__)
// Most of a blur's time is spent in this loop, which AVX2 does twice as wide. Chosen when called
// rather than by the loader (target_clones), whose early choice ThreadSanitizer does not survive.
[[gnu::target("avx2"), gnu::no_sanitize("address", "undefined")]] void write_row_and_slide_avx2(
    std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
    const std::uint8_t* leaving, int count, std::uint16_t reciprocal) {
    write_row_and_slide_loop(sums, out, entering, leaving, count, reciprocal);
}

void write_row_and_slide(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
                         const std::uint8_t* leaving, int count, std::uint16_t reciprocal) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? write_row_and_slide_avx2 : write_row_and_slide_plain)(sums, out, entering, leaving,
                                                                  count, reciprocal);
}
#else
void write_row_and_slide(std::uint16_t* sums, std::uint8_t* out, const std::uint8_t* entering,
                         const std::uint8_t* leaving, int count, std::uint16_t reciprocal) {
    write_row_and_slide_plain(sums, out, entering, leaving, count, reciprocal);
}
#endif

void add_row(std::uint16_t* __restrict sums, const std::uint8_t* __restrict row, int count) {
    for (int i = 0; i < count; ++i) {
        sums[i] = static_cast<std::uint16_t>(sums[i] + row[i]);
    }
}

// One box blur down the columns of bytes: each output byte is the rounded mean of the 2 × radius
// + 1 bytes above and below it in the same column, the picture's first and last rows repeated
// beyond its edges. A running sum per column keeps the cost independent of the radius, and the
// rounding exact: a plain area keeps its value. (libyuv's ARGBBlur rounds its means down through
// an approximate reciprocal, which would darken plain white by a level at every pass.)
void box_blur_columns(const std::uint8_t* source, std::ptrdiff_t source_stride,
                      std::uint8_t* target, std::ptrdiff_t target_stride, int row_bytes, int rows,
                      int radius, std::vector<std::uint16_t>& sums) {
    const int box = 2 * radius + 1;
    const auto reciprocal = static_cast<std::uint16_t>((0x10000 + box / 2) / box);
    const auto row = [&](int y) { return source + std::clamp(y, 0, rows - 1) * source_stride; };

    sums.assign(static_cast<std::size_t>(row_bytes), 0);
    for (int y = -radius; y <= radius; ++y) {
        add_row(sums.data(), row(y), row_bytes);
    }
    for (int y = 0; y < rows; ++y) {
        write_row_and_slide(sums.data(), target + y * target_stride, row(y + radius + 1),
                            row(y - radius), row_bytes, reciprocal);
    }
}

// Runs the box blurs down the columns of `source`, each into one of the two buffers in turn
// (`source` may be the second); returns the buffer holding the last.
std::uint8_t* blur_down(const std::uint8_t* source, std::ptrdiff_t source_stride, int row_bytes,
                        int rows, const std::vector<int>& radii, std::uint8_t* first,
                        std::uint8_t* second, std::vector<std::uint16_t>& sums) {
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

void run_cue_parts_in_turn(const std::vector<std::function<void()>>& parts) {
    for (const auto& part : parts) {
        part();
    }
}

void blur_cue_picture(cairo_surface_t* picture, double radius, const CueParts& run) {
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
    // Each colour (and the alpha of a picture that has one) as a plane of its own, which libyuv
    // turns a quarter quickly: its rows are blurred as the columns of the turned plane.
    const bool alpha = cairo_image_surface_get_format(picture) == CAIRO_FORMAT_ARGB32;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int channels = alpha ? 4 : 3;
    // Each colour with two working planes of its own, so that the colours can be blurred side by
    // side.
    const MappedBytes planes = map_bytes(size * static_cast<std::size_t>(channels) * 3);
    if (!planes) {
        return;
    }
    const auto plane = [&](int index) {
        return planes.get() + static_cast<std::size_t>(index) * size;
    };
    libyuv::SplitARGBPlane(pixels->data, pixels->stride, plane(0), width, plane(1), width, plane(2),
                           width, alpha ? plane(3) : nullptr, width, width, height);
    std::vector<std::function<void()>> parts;
    for (int c = 0; c < channels; ++c) {
        parts.emplace_back([&, c] {
            std::uint8_t* channel = plane(c);
            std::uint8_t* first = plane(channels + 2 * c);
            std::uint8_t* second = plane(channels + 2 * c + 1);
            std::vector<std::uint16_t> sums;
            std::uint8_t* down =
                blur_down(channel, width, width, height, radii, first, second, sums);
            std::uint8_t* turned = down == first ? second : first;
            libyuv::RotatePlane(down, width, turned, height, width, height, libyuv::kRotate90);
            std::uint8_t* across =
                blur_down(turned, height, height, width, radii, down, turned, sums);
            libyuv::RotatePlane(across, height, channel, width, height, width, libyuv::kRotate270);
        });
    }
    run(parts);
    // Without an alpha plane the unused byte of each pixel becomes 255.
    libyuv::MergeARGBPlane(plane(0), width, plane(1), width, plane(2), width,
                           alpha ? plane(3) : nullptr, width, pixels->data, pixels->stride, width,
                           height);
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
