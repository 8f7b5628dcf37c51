#include "vision/model_input.h"

#include <algorithm>
#include <cmath>

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>
#include <opencv2/imgproc.hpp>

namespace morvi::vision {

namespace {

// A crop whose mapping reaches this far lies nowhere near any frame; sampling it would only
// strain the sampler's fixed-point arithmetic.
constexpr double kLargestCoefficient = 1e6;

// Splits `bgra` (width × height, `stride` bytes a row) into the R, G and B planes of a
// size × size byte image at (left, top), the rest 0, then maps every byte b of the three planes
// to low + b · (high − low) / 255 in `tensor`.
void to_planes(const std::uint8_t* bgra, int stride, int width, int height, int size, int left,
               int top, float low, float high, std::span<float> tensor,
               std::vector<std::uint8_t>& planes) {
    const std::size_t plane = static_cast<std::size_t>(size) * size;
    if (width == size && height == size) {
        planes.resize(3 * plane);  // every byte is written below
    } else {
        planes.assign(3 * plane, 0);
    }
    const std::size_t offset = static_cast<std::size_t>(top) * size + left;
    libyuv::SplitARGBPlane(bgra, stride, planes.data() + offset, size,
                           planes.data() + plane + offset, size, planes.data() + 2 * plane + offset,
                           size, nullptr, 0, width, height);
    const cv::Mat bytes(1, static_cast<int>(3 * plane), CV_8U, planes.data());
    cv::Mat values(1, static_cast<int>(3 * plane), CV_32F, tensor.data());
    bytes.convertTo(values, CV_32F, (high - low) / 255.0, low);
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
                           std::span<float> tensor, InputScratch& scratch) {
    const double scale =
        std::min(static_cast<double>(size) / frame.width, static_cast<double>(size) / frame.height);
    const int width = std::clamp(static_cast<int>(std::lround(frame.width * scale)), 1, size);
    const int height = std::clamp(static_cast<int>(std::lround(frame.height * scale)), 1, size);
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;

    scratch.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    libyuv::ARGBScale(frame.row(0), frame.stride, frame.width, frame.height, scratch.pixels.data(),
                      width * 4, width, height, libyuv::kFilterBilinear);
    to_planes(scratch.pixels.data(), width * 4, width, height, size, left, top, low, high, tensor,
              scratch.planes);
    return {size, static_cast<double>(width) / frame.width,
            static_cast<double>(height) / frame.height, static_cast<double>(left),
            static_cast<double>(top)};
}

void fill_crop(const BgraFrame& frame, const RotatedRect& rect, int size, std::span<float> tensor,
               InputScratch& scratch) {
    // The frame point under the centre of input pixel (0, 0) and the steps to its neighbours;
    // the sampler puts pixel centres at whole numbers, the frame's sit at +0.5.
    const Vec2 origin = rect_point(rect, 0.5 / size, 0.5 / size);
    const Vec2 right = rect_point(rect, 1.5 / size, 0.5 / size);
    const Vec2 down = rect_point(rect, 0.5 / size, 1.5 / size);
    const cv::Matx23d inputToFrame(right.x - origin.x, down.x - origin.x, origin.x - 0.5,
                                   right.y - origin.y, down.y - origin.y, origin.y - 0.5);
    const bool usable = std::all_of(inputToFrame.val, inputToFrame.val + 6, [](double value) {
        return std::isfinite(value) && std::abs(value) < kLargestCoefficient;
    });
    if (!usable) {
        std::fill_n(tensor.begin(), 3 * static_cast<std::size_t>(size) * size, 0.0f);
        return;
    }
    // Only read; OpenCV's image header takes a writable pointer.
    const cv::Mat source(frame.height, frame.width, CV_8UC4,
                         const_cast<std::uint8_t*>(frame.row(0)),
                         static_cast<std::size_t>(frame.stride));
    scratch.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    // OpenCV hands a warp to its worker threads only from 2^16 output pixels on; the model
    // inputs (at most 224 × 224) are warped on the calling thread, as the detector promises.
    cv::Mat crop(size, size, CV_8UC4, scratch.pixels.data());
    cv::warpAffine(source, crop, inputToFrame, crop.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    to_planes(scratch.pixels.data(), size * 4, size, size, size, 0, 0, 0.0f, 1.0f, tensor,
              scratch.planes);
}

}  // namespace morvi::vision
