/*
 * Turns a BGRA frame into a base64 JPEG for the preview. The frame is first checked against its
 * pixel buffer. A frame wider than the mailbox's maximum width is box-scaled with libyuv. The
 * result is compressed with TurboJPEG at the mailbox's quality with 4:2:0 subsampling, then
 * base64-encoded with GLib. The compressor and the scaling buffer belong to the encoder and are
 * reused on every call.
 */
#include "preview/preview_encoder.h"

#include <glib.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "preview/preview_mailbox.h"

namespace morvi {

namespace {

constexpr int kBytesPerPixel = 4;

bool well_formed(const BgraFrame& frame) {
    if (frame.empty())
        return false;
    const auto rowBytes = static_cast<std::int64_t>(frame.width) * kBytesPerPixel;
    if (frame.stride < rowBytes)
        return false;
    // The last row needs only rowBytes, not a full stride. A 2x2 frame with stride 12 has rowBytes
    // 8 and needs 1*12 + 8 = 20 bytes.
    const auto needed =
        static_cast<std::uint64_t>(frame.height - 1) * static_cast<std::uint64_t>(frame.stride) +
        static_cast<std::uint64_t>(rowBytes);
    return frame.pixels->size() >= needed;
}

struct TjFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

std::string base64(const unsigned char* data, unsigned long size) {
    std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(data, size), &g_free);
    return std::string(text.get());
}

}  // namespace

PixelSize preview_size(int width, int height) {
    if (width <= PreviewMailbox::maxWidth)
        return {width, height};
    // Width 1280 by 720 gives scale 0.5 and 640x360. 1920 by 1 gives 0.33, which rounds to 0 and
    // is held at height 1.
    const double scale = static_cast<double>(PreviewMailbox::maxWidth) / width;
    const auto scaledHeight = static_cast<int>(std::lround(scale * height));
    return {PreviewMailbox::maxWidth, std::max(scaledHeight, 1)};
}

PreviewEncoder::PreviewEncoder() : compressor_(tjInitCompress()) {}

PreviewEncoder::~PreviewEncoder() {
    if (compressor_)
        tjDestroy(compressor_);
}

std::optional<PreviewImage> PreviewEncoder::encode(const BgraFrame& frame) {
    if (!compressor_ || !well_formed(frame))
        return std::nullopt;

    const PixelSize size = preview_size(frame.width, frame.height);
    const std::uint8_t* pixels = frame.pixels->data();
    int stride = frame.stride;
    // A frame no wider than the limit is compressed from its own pixels and stride, without a
    // copy.
    if (size.width != frame.width) {
        // libyuv's "ARGB" is B, G, R, A in memory, so BGRA frames scale as they are.
        stride = size.width * kBytesPerPixel;
        scaled_.resize(static_cast<std::size_t>(stride) * size.height);
        if (libyuv::ARGBScale(pixels, frame.stride, frame.width, frame.height, scaled_.data(),
                              stride, size.width, size.height, libyuv::kFilterBox) != 0)
            return std::nullopt;
        pixels = scaled_.data();
    }

    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // jpegQuality 0.72 becomes the TurboJPEG quality 72.
    const int quality = static_cast<int>(std::lround(PreviewMailbox::jpegQuality * 100));
    const int status = tjCompress2(compressor_, pixels, size.width, stride, size.height, TJPF_BGRA,
                                   &jpeg, &jpegSize, TJSAMP_420, quality, 0);
    // Taking ownership before the status check frees the buffer on every return, including a
    // failure that still allocated one.
    const std::unique_ptr<unsigned char, TjFree> owned(jpeg);
    if (status != 0 || !jpeg || jpegSize == 0)
        return std::nullopt;
    return PreviewImage{base64(jpeg, jpegSize), size.width, size.height};
}

}  // namespace morvi
