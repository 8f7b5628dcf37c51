#pragma once

#include <optional>

#include "fw/window_options.h"

namespace morvi::fw {

// A window's opening size and minimum, in logical pixels of its inner (page) area.
struct WindowExtent {
    Size inner;
    std::optional<Size> minimum;

    bool operator==(const WindowExtent&) const = default;
};

// The extent shrunk, where it must, to what the work area of a monitor leaves once the window's
// frame is drawn around it: neither the opening size nor the minimum is larger, so every part of
// the window can be on the screen. A work area with no width or height is unknown and leaves the
// extent as it is; a frame of negative size counts as none, and at least one pixel always stays.
WindowExtent fit_to_work_area(const WindowExtent& wanted, Size work_area, Size frame);

}  // namespace morvi::fw
