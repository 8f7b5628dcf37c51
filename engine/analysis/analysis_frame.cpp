/*
 * Returns the frame to analyse. It first checks that the pixel vector covers the stated rows and
 * stride, then takes the target size from AnalysisGeometry and returns the input itself when the
 * sizes already match. Otherwise it box-filters the picture with libyuv into a member buffer,
 * reused between calls, which the returned frame shares.
 */
#include "analysis/analysis_frame.h"

#include <libyuv/scale_argb.h>

#include "analysis/analysis_geometry.h"

namespace morvi {

namespace {

bool pixelsCoverSize(const BgraFrame& frame) {
    if (frame.empty() || frame.stride < 4 * static_cast<std::int64_t>(frame.width))
        return false;
    // The last row needs only its 4 × width pixel bytes, not a whole stride: 640 × 480 with stride
    // 2600 needs 2600 × 479 + 2560 bytes.
    const auto needed = static_cast<std::size_t>(frame.stride) * (frame.height - 1) +
                        4 * static_cast<std::size_t>(frame.width);
    return frame.pixels->size() >= needed;
}

}  // namespace

std::optional<BgraFrame> AnalysisFrame::image(const BgraFrame& frame, bool detail) {
    if (!pixelsCoverSize(frame))
        return std::nullopt;
    const AnalysisSize target = AnalysisGeometry::size(frame.width, frame.height, detail);
    if (target.width == frame.width && target.height == frame.height)
        return frame;
    // The target never exceeds the input, so it fits in int.
    const int width = static_cast<int>(target.width);
    const int height = static_cast<int>(target.height);
    if (!analysisBuffer_ || analysisBuffer_.use_count() > 1 || bufferWidth_ != width ||
        bufferHeight_ != height) {
        analysisBuffer_ = std::make_shared<std::vector<std::uint8_t>>(
            static_cast<std::size_t>(width) * height * 4);
        bufferWidth_ = width;
        bufferHeight_ = height;
    }
    // libyuv's ARGB is B, G, R, A in memory: exactly our BGRA.
    if (libyuv::ARGBScale(frame.pixels->data(), frame.stride, frame.width, frame.height,
                          analysisBuffer_->data(), width * 4, width, height,
                          libyuv::kFilterBox) != 0)
        return std::nullopt;
    return BgraFrame{width, height, width * 4, analysisBuffer_};
}

}  // namespace morvi
