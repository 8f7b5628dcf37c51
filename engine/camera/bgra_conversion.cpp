#include "camera/bgra_conversion.h"

#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <libyuv/convert_argb.h>

#include <memory>
#include <vector>

namespace morvi {

namespace {

// Far beyond any camera; keeps every byte count well inside the integer types used.
constexpr int kMaximumSide = 8192;

bool sizeInRange(int width, int height) {
    return width > 0 && height > 0 && width <= kMaximumSide && height <= kMaximumSide;
}

std::shared_ptr<std::vector<std::uint8_t>> blankPixels(int width, int height) {
    return std::make_shared<std::vector<std::uint8_t>>(4u * static_cast<std::size_t>(width) *
                                                       static_cast<std::size_t>(height));
}

BgraFrame frameOf(int width, int height, std::shared_ptr<std::vector<std::uint8_t>> pixels) {
    return BgraFrame{width, height, 4 * width, std::move(pixels)};
}

}  // namespace

BgraConverter::BgraConverter() : jpeg_{tjInitDecompress()} {}

BgraConverter::~BgraConverter() {
    if (jpeg_ != nullptr)
        tjDestroy(jpeg_);
}

bool BgraConverter::supports(std::uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_MJPEG;
}

std::optional<BgraFrame> BgraConverter::convert(std::uint32_t fourcc, int width, int height,
                                                int bytesPerLine,
                                                std::span<const std::uint8_t> data) {
    switch (fourcc) {
        case V4L2_PIX_FMT_YUYV:
            return fromYuyv(width, height, bytesPerLine, data);
        case V4L2_PIX_FMT_MJPEG:
            return fromJpeg(data);
        default:
            return std::nullopt;
    }
}

std::optional<BgraFrame> BgraConverter::fromYuyv(int width, int height, int bytesPerLine,
                                                 std::span<const std::uint8_t> data) {
    // Two pixels share one U and one V, so a row holds an even number of pixels' bytes.
    if (!sizeInRange(width, height) || bytesPerLine < 2 * width || bytesPerLine > 4 * kMaximumSide)
        return std::nullopt;
    const std::size_t needed = static_cast<std::size_t>(bytesPerLine) * (height - 1) + 2u * width;
    if (data.size() < needed)
        return std::nullopt;
    auto pixels = blankPixels(width, height);
    // libyuv's "ARGB" is B, G, R, A in memory.
    if (libyuv::YUY2ToARGB(data.data(), bytesPerLine, pixels->data(), 4 * width, width, height) !=
        0)
        return std::nullopt;
    return frameOf(width, height, std::move(pixels));
}

std::optional<BgraFrame> BgraConverter::fromJpeg(std::span<const std::uint8_t> data) {
    if (jpeg_ == nullptr || data.empty() || data.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    auto* bytes = const_cast<unsigned char*>(data.data());  // TurboJPEG 2 does not write it
    const auto size = static_cast<unsigned long>(data.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(jpeg_, bytes, size, &width, &height, &subsampling, &colorspace) != 0 ||
        !sizeInRange(width, height))
        return std::nullopt;
    auto pixels = blankPixels(width, height);
    // Camera JPEGs often carry stray bytes; the decoder warns and still decodes the picture.
    if (tjDecompress2(jpeg_, bytes, size, pixels->data(), width, 4 * width, height, TJPF_BGRA, 0) !=
            0 &&
        tjGetErrorCode(jpeg_) != TJERR_WARNING)
        return std::nullopt;
    return frameOf(width, height, std::move(pixels));
}

}  // namespace morvi
