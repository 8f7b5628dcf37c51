#pragma once

#include <vector>

#include "main/fw/integration/screen_colours.h"
#include "support/screen_backdrop.h"

namespace morvi::test {

// The screen behind the overlay: a window over the whole screen, `left` up to its middle and
// `right` from there, so the overlay's tint and any blur show in the composited screen, whose
// pixels it reads.
class Backdrop {
  public:
    Backdrop(Rgb left, Rgb right);

    int width() const { return shown_.picture().width; }
    int height() const { return shown_.picture().height; }
    // What the screen shows at this point, after every window and the compositor.
    Rgb pixel(int x, int y);
    // One row of the screen from x over `count` pixels.
    std::vector<Rgb> row(int x, int y, int count);

  private:
    ScreenBackdrop shown_;
};

}  // namespace morvi::test
