#include "screen_picture.h"

#include <X11/Xutil.h>
#include <cairo.h>

namespace morvi::test {

std::optional<ScreenPicture> ScreenPicture::of_screen(Display* display) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XImage* image =
        XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    ScreenPicture picture{width, height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The usual layout of a 24-bit screen is read straight from the image's rows: a call per
    // pixel takes a noticeable while for a whole screen, and a cue's peak lasts only a second.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                       image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                       image->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < width; ++x) {
            std::uint32_t value = 0;
            if (plain) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(row) + 4 * x;
                value = static_cast<std::uint32_t>(bytes[0]) |
                        (static_cast<std::uint32_t>(bytes[1]) << 8) |
                        (static_cast<std::uint32_t>(bytes[2]) << 16);
            } else {
                value = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
            }
            picture.pixels.push_back(value);
        }
    }
    XDestroyImage(image);
    return picture;
}

bool ScreenPicture::save_png(const std::filesystem::path& file) const {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride != width * 4) {
        return false;
    }
    // cairo only reads the pixels here, whatever its signature says.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.data())),
        CAIRO_FORMAT_RGB24, width, height, stride);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace morvi::test
