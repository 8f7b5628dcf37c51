#include "screen_capture.h"

#include <cstring>

#include <X11/Xutil.h>
#include <cairo.h>

namespace morvi::test {

namespace {

// Appends the rows of a picture of the screen to `picture`; false when they cannot be read.
bool append(Display* display, int y, int height, ScreenPicture& picture) {
    const int screen = DefaultScreen(display);
    XImage* image =
        XGetImage(display, RootWindow(display, screen), 0, y, static_cast<unsigned>(picture.width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    // The usual layout of a 24-bit screen is copied row by row: a call per pixel takes a
    // noticeable while for a whole screen, and a cue's peak lasts only a second.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                       image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                       image->byte_order == LSBFirst;
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (int row = 0; row < height; ++row) {
        const std::size_t at = picture.pixels.size();
        picture.pixels.resize(at + width);
        if (plain) {
            std::memcpy(picture.pixels.data() + at,
                        image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line,
                        width * sizeof(std::uint32_t));
            for (std::size_t x = 0; x < width; ++x) {
                picture.pixels[at + x] &= 0xffffff;
            }
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                picture.pixels[at + x] = static_cast<std::uint32_t>(
                    XGetPixel(image, static_cast<int>(x), row) & 0xffffff);
            }
        }
    }
    XDestroyImage(image);
    return true;
}

}  // namespace

std::optional<ScreenPicture> capture_screen(Display* display) {
    const int screen = DefaultScreen(display);
    ScreenPicture picture{DisplayWidth(display, screen), DisplayHeight(display, screen), {}};
    if (!append(display, 0, picture.height, picture)) {
        return std::nullopt;
    }
    return picture;
}

std::optional<ScreenPicture> capture_screen_rows(Display* display, const std::vector<int>& rows) {
    ScreenPicture picture{DisplayWidth(display, DefaultScreen(display)), 0, {}};
    for (const int y : rows) {
        if (!append(display, y, 1, picture)) {
            return std::nullopt;
        }
        ++picture.height;
    }
    return picture;
}

bool save_png(const ScreenPicture& picture, const std::filesystem::path& file) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, picture.width);
    if (stride != picture.width * 4) {
        return false;
    }
    // cairo only reads the pixels here, whatever its signature says.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels.data())),
        CAIRO_FORMAT_RGB24, picture.width, picture.height, stride);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace morvi::test
