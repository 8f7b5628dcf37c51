#pragma once

#include "cue/cue_image.h"
#include "cue/cue_surface.h"

namespace morvi {

// Takes still pictures of the screen. X11 cannot filter what lies behind a window, so a cue that
// blurs or drains the colour of the screen draws a filtered picture of it instead.
class ScreenPicture {
  public:
    virtual ~ScreenPicture() = default;

    // A picture of `area` (screen coordinates, device pixels) as a CAIRO_FORMAT_RGB24 image of
    // that size, or null when none can be taken. Waits for the display server: call it off the
    // UI thread. Any thread may call it, several at once.
    virtual CueImage take(const CueScreen& area) = 0;
};

}  // namespace morvi
