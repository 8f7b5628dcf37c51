#pragma once

#include <functional>

#include <X11/Xlib.h>
#include <cairo.h>

#include "support/screen_picture.h"

namespace morvi::test {

// What lies on the screen under a cue: a window over the whole screen, above every managed
// window, whose picture the server paints from a pixmap (so no events need handling).
class ScreenBackdrop {
  public:
    // Draws the picture with cairo on the screen's size.
    using Painter = std::function<void(cairo_t*, int width, int height)>;

    explicit ScreenBackdrop(const Painter& paint);
    ~ScreenBackdrop();
    ScreenBackdrop(const ScreenBackdrop&) = delete;
    ScreenBackdrop& operator=(const ScreenBackdrop&) = delete;

    // The picture as drawn, which the screen shows once the window is up.
    const ScreenPicture& picture() const { return picture_; }
    // The connection the window lives on, for reading what the screen shows.
    Display* display() const { return display_; }

  private:
    Display* display_;
    Pixmap pixmap_ = 0;
    Window window_ = 0;
    ScreenPicture picture_;
};

// Painters: one colour all over, and a page of many lines of small black text on white.
ScreenBackdrop::Painter plain_colour(double red, double green, double blue);
ScreenBackdrop::Painter page_of_text();

}  // namespace morvi::test
