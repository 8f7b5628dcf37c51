/*
 * Puts a painter's picture on the X screen. The picture is drawn with cairo into memory, copied
 * into a server pixmap, and shown as the background of an override-redirect window covering the
 * whole screen. The in-memory copy stays available for comparing with what the screen shows. The
 * constructor needs a reachable display of default depth 24 and throws otherwise; the destructor
 * removes the window and pixmap and closes the connection. Two painters are offered: a flat
 * colour, and a page of wrapped text.
 */
#include "support/screen_backdrop.h"

#include <array>
#include <stdexcept>
#include <string>

#include <X11/Xutil.h>

namespace morvi::test {
namespace {

// The painter's picture, drawn in memory.
ScreenPicture drawn(const ScreenBackdrop::Painter& paint, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    paint(cr, width, height);
    cairo_destroy(cr);
    // Flushing lands cairo's pending drawing in the surface's memory before its bytes are read
    // directly.
    cairo_surface_flush(surface);
    ScreenPicture picture{width, height, {}};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // RGB24 keeps each pixel in a 32-bit word whose top byte is unused; masking it off
            // leaves 0x00RRGGBB.
            picture.pixels.push_back(row[x] & 0xffffff);
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

}  // namespace

ScreenBackdrop::ScreenBackdrop(const Painter& paint) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("no X display");
    }
    const int screen = DefaultScreen(display_);
    const int width = DisplayWidth(display_, screen);
    const int height = DisplayHeight(display_, screen);
    const Window root = RootWindow(display_, screen);
    // The picture's pixels are laid out as a 24-bit screen keeps them.
    if (DefaultDepth(display_, screen) != 24) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here by hand.
        XCloseDisplay(display_);
        throw std::runtime_error("the backdrop needs a 24-bit screen");
    }
    picture_ = drawn(paint, width, height);
    pixmap_ = XCreatePixmap(display_, root, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 24);
    // The image points at the picture's own vector: 32 bits a pixel and width * 4 bytes a line
    // match its tightly packed rows.
    XImage* image =
        XCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, 0,
                     reinterpret_cast<char*>(picture_.pixels.data()), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, width * 4);
    if (image == nullptr) {
        XFreePixmap(display_, pixmap_);
        XCloseDisplay(display_);
        throw std::runtime_error("the backdrop's picture cannot be made");
    }
    image->byte_order = LSBFirst;
    GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
    XPutImage(display_, pixmap_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(display_, gc);
    // The pixels belong to the picture.
    image->data = nullptr;
    XDestroyImage(image);

    XSetWindowAttributes attributes{};
    attributes.background_pixmap = pixmap_;
    // Override-redirect keeps the window manager from placing, decorating or stacking the window.
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixmap | CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    // Waiting for the server here means the window is mapped before the constructor returns.
    XSync(display_, False);
}

ScreenBackdrop::~ScreenBackdrop() {
    XDestroyWindow(display_, window_);
    XFreePixmap(display_, pixmap_);
    XCloseDisplay(display_);
}

ScreenBackdrop::Painter plain_colour(double red, double green, double blue) {
    return [=](cairo_t* cr, int, int) {
        cairo_set_source_rgb(cr, red, green, blue);
        cairo_paint(cr);
    };
}

ScreenBackdrop::Painter page_of_text() {
    return [](cairo_t* cr, int width, int height) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        static constexpr std::array kWords{
            "Morvi",   "watches", "through", "the", "webcam", "and,",   "when",    "a",
            "hand",    "comes",   "close",   "to",  "your",   "mouth",  "and",     "stays",
            "there,",  "gives",   "gentle",  "cue", "over",   "screen", "quietly", "while",
            "reading", "code,",   "mail",    "or",  "pages",  "of",     "text;",   "1234567890"};
        constexpr double kMargin = 24;
        constexpr double kLine = 15;
        std::size_t word = 0;
        // With a height of 480, baselines run 39, 54, … up to 444, which gives 28 lines.
        for (double baseline = kMargin + kLine; baseline < height - kMargin; baseline += kLine) {
            std::string line;
            for (;;) {
                // `word` carries on across lines and wraps round the list, so each line continues
                // the text.
                const std::string next = line + (line.empty() ? "" : " ") + kWords[word];
                cairo_text_extents_t extents;
                cairo_text_extents(cr, next.c_str(), &extents);
                // A word wider than the space leaves this line empty, and the same word is tried
                // on the next line.
                if (extents.x_advance > width - 2 * kMargin) {
                    break;
                }
                line = next;
                word = (word + 1) % kWords.size();
            }
            cairo_move_to(cr, kMargin, baseline);
            cairo_show_text(cr, line.c_str());
        }
    };
}

}  // namespace morvi::test
