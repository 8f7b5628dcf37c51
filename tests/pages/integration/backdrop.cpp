#include "backdrop.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace morvi::test {
namespace {

unsigned long pixel_of(Rgb colour) {
    return (static_cast<unsigned long>(colour.red) << 16) |
           (static_cast<unsigned long>(colour.green) << 8) |
           static_cast<unsigned long>(colour.blue);
}

}  // namespace

Backdrop::Backdrop(Rgb left, Rgb right) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("no X display");
    }
    const int screen = DefaultScreen(display_);
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
    const Window root = RootWindow(display_, screen);
    // The server paints the window from its background pixmap, so no events need handling.
    pixmap_ =
        XCreatePixmap(display_, root, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                      static_cast<unsigned>(DefaultDepth(display_, screen)));
    GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
    XSetForeground(display_, gc, pixel_of(left));
    XFillRectangle(display_, pixmap_, gc, 0, 0, static_cast<unsigned>(width_ / 2),
                   static_cast<unsigned>(height_));
    XSetForeground(display_, gc, pixel_of(right));
    XFillRectangle(display_, pixmap_, gc, width_ / 2, 0, static_cast<unsigned>(width_ - width_ / 2),
                   static_cast<unsigned>(height_));
    XFreeGC(display_, gc);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = pixmap_;
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixmap | CWOverrideRedirect, &attributes);
    XMapRaised(display_, window_);
    XSync(display_, False);
}

Backdrop::~Backdrop() {
    XDestroyWindow(display_, window_);
    XFreePixmap(display_, pixmap_);
    XCloseDisplay(display_);
}

Rgb Backdrop::pixel(int x, int y) {
    return row(x, y, 1).front();
}

std::vector<Rgb> Backdrop::row(int x, int y, int count) {
    std::optional<std::vector<Rgb>> pixels = screen_row(display_, x, y, count);
    if (!pixels) {
        throw std::runtime_error("the screen cannot be read");
    }
    return std::move(*pixels);
}

}  // namespace morvi::test
