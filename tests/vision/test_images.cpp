/*
 * Loads JPEG and PNG files into BGRA pictures with libjpeg-turbo and libpng's simplified API, and
 * writes pictures back as PNG. load_image reads the whole file, picks the decoder from its first
 * two bytes, and each decoder sizes a Picture from the header before decoding straight into its
 * buffer. frame() then copies that buffer into a shared one for a detector.
 */
#include "vision/test_images.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

namespace morvi::test {

namespace {

std::optional<Picture> decode_jpeg(const std::vector<unsigned char>& data) {
    // The handle is destroyed by tjDestroy on every return, including the failure paths.
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), data.data(), data.size(), &width, &height,
                                       &subsampling, &colorspace) != 0) {
        return std::nullopt;
    }
    // The picture starts out white and is then overwritten; the pitch of width × 4 bytes matches
    // its unpadded rows.
    Picture picture(width, height);
    if (tjDecompress2(handle.get(), data.data(), data.size(), picture.bgra.data(), width, width * 4,
                      height, TJPF_BGRA, 0) != 0) {
        return std::nullopt;
    }
    return picture;
}

std::optional<Picture> decode_png(const std::vector<unsigned char>& data) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // version must be set and the rest zeroed before the header is read.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return std::nullopt;
    }
    // The format is set after the header is read, so libpng converts whatever the file holds to
    // BGRA.
    image.format = PNG_FORMAT_BGRA;
    Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.bgra.data(), picture.width * 4, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

}  // namespace

BgraFrame Picture::frame() const {
    // The bytes are copied into a new buffer, so later edits to the Picture do not reach frames
    // already handed out.
    return {width, height, width * 4, std::make_shared<const std::vector<std::uint8_t>>(bgra)};
}

std::optional<Picture> load_image(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // An unreadable or missing file yields no bytes and ends here; the length check also makes the
    // two bytes tested next exist.
    if (data.size() < 8) {
        return std::nullopt;
    }
    // JPEG files begin with the start-of-image marker 0xFF 0xD8; anything else goes to the PNG
    // decoder, which rejects non-PNG data.
    if (data[0] == 0xFF && data[1] == 0xD8) {
        return decode_jpeg(data);
    }
    return decode_png(data);
}

bool save_png(const Picture& picture, const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGRA;
    // The row stride is width × 4, matching the unpadded buffer; libpng returns nonzero on
    // success.
    return png_image_write_to_file(&image, file.c_str(), 0, picture.bgra.data(), picture.width * 4,
                                   nullptr) != 0;
}

}  // namespace morvi::test
