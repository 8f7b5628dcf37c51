/*
 * Builds test frames and reads back encoder output for the preview tests. two_tone_frame fills a
 * shared BGRA buffer row by row, leaving any stride padding at 0xEE. decode_preview_image undoes
 * the base64 and JPEG steps with GLib and TurboJPEG. It asks for tightly packed BGRA so pixel()
 * can index the buffer directly.
 */
#include "preview_test_support.h"

#include <glib.h>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace morvi {

BgraFrame two_tone_frame(int width, int height, Bgra top, Bgra bottom, int stride) {
    // Zero asks for tight rows of width * 4 bytes.
    if (stride == 0)
        stride = width * 4;
    // The size_t cast keeps stride * height from overflowing int for large frames.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(stride) * height, std::uint8_t{0xEE});
    for (int y = 0; y < height; ++y) {
        // height / 2 rounds down, so for an odd height the middle row goes to the bottom colour;
        // with height 5, rows 0 and 1 are top and rows 2 to 4 bottom.
        const Bgra& colour = y < height / 2 ? top : bottom;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c)
                (*pixels)[static_cast<std::size_t>(y) * stride + x * 4 + c] = colour[c];
        }
    }
    return BgraFrame{width, height, stride, std::move(pixels)};
}

Bgra DecodedPicture::pixel(int x, int y) const {
    // There is no bounds check: x and y must lie inside the decoded width and height.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return {bgra[at], bgra[at + 1], bgra[at + 2], bgra[at + 3]};
}

std::optional<DecodedPicture> decode_preview_image(const std::string& base64) {
    gsize size = 0;
    // Both resources are freed on every return path through their deleters.
    std::unique_ptr<guchar, decltype(&g_free)> jpeg(g_base64_decode(base64.c_str(), &size),
                                                    &g_free);
    std::unique_ptr<void, decltype(&tjDestroy)> decompressor(tjInitDecompress(), &tjDestroy);
    if (!jpeg || !decompressor)
        return std::nullopt;
    DecodedPicture picture;
    int subsampling = 0;
    int colourspace = 0;
    // The header gives the picture size before the output buffer is allocated.
    if (tjDecompressHeader3(decompressor.get(), jpeg.get(), size, &picture.width, &picture.height,
                            &subsampling, &colourspace) != 0)
        return std::nullopt;
    picture.bgra.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    // A pitch of 0 tells TurboJPEG the rows are width * 4 bytes apart, matching the resize above.
    if (tjDecompress2(decompressor.get(), jpeg.get(), size, picture.bgra.data(), picture.width, 0,
                      picture.height, TJPF_BGRA, 0) != 0)
        return std::nullopt;
    return picture;
}

}  // namespace morvi
