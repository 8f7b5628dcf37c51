/*
 * Produces the bytes a simulated camera delivers: the filmed BGRA picture is scaled bilinearly to
 * the mode's size with libyuv, then packed as YUYV or compressed to JPEG with TurboJPEG. A flat
 * grey picture serves as the default scene.
 */
#include "support/simulated_camera/simulated_frames.h"

#include <turbojpeg.h>

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include <memory>
#include <stdexcept>

namespace morvi::test {

namespace {

std::vector<std::uint8_t> scaled(const BgraFrame& picture, int width, int height) {
    // The output rows are packed tight at four bytes a pixel, which is the stride the encoders
    // below assume.
    std::vector<std::uint8_t> pixels(4u * static_cast<std::size_t>(width) * height);
    libyuv::ARGBScale(picture.pixels->data(), picture.stride, picture.width, picture.height,
                      pixels.data(), 4 * width, width, height, libyuv::kFilterBilinear);
    return pixels;
}

}  // namespace

std::vector<std::uint8_t> yuyvPicture(const BgraFrame& picture, int width, int height) {
    const auto pixels = scaled(picture, width, height);
    std::vector<std::uint8_t> yuyv(2u * static_cast<std::size_t>(width) * height);
    // YUYV takes two bytes a pixel, so a 640 x 480 picture fills 614,400 bytes.
    libyuv::ARGBToYUY2(pixels.data(), 4 * width, yuyv.data(), 2 * width, width, height);
    return yuyv;
}

std::vector<std::uint8_t> jpegPicture(const BgraFrame& picture, int width, int height) {
    const auto pixels = scaled(picture, width, height);
    const std::unique_ptr<void, int (*)(tjhandle)> encoder{tjInitCompress(), tjDestroy};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Quality 85 with 4:2:2 chroma; any failure throws rather than handing back an empty picture.
    if (!encoder || tjCompress2(encoder.get(), pixels.data(), width, 4 * width, height, TJPF_BGRA,
                                &jpeg, &size, TJSAMP_422, 85, 0) != 0)
        throw std::runtime_error{"the simulated camera cannot encode its picture"};
    std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

BgraFrame greyPicture(int width, int height) {
    auto pixels =
        std::make_shared<std::vector<std::uint8_t>>(4u * static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = i % 4 == 3 ? 255 : 128;
    return {width, height, 4 * width, std::move(pixels)};
}

}  // namespace morvi::test
