#pragma once

#include <vector>

#include <X11/Xlib.h>

#include "main/fw/integration/screen_colours.h"

namespace morvi::test {

// The screen behind the overlay: a window over the whole screen, `left` up to its middle and
// `right` from there, so the overlay's tint and any blur show in the composited screen, whose
// pixels it reads.
class Backdrop {
  public:
    Backdrop(Rgb left, Rgb right);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // What the screen shows at this point, after every window and the compositor.
    Rgb pixel(int x, int y);
    // One row of the screen from x over `count` pixels.
    std::vector<Rgb> row(int x, int y, int count);

  private:
    Display* display_;
    int width_;
    int height_;
    Window window_ = 0;
    Pixmap pixmap_ = 0;
};

}  // namespace morvi::test
