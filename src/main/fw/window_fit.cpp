#include "fw/window_fit.h"

#include <algorithm>

namespace morvi::fw {
namespace {

// What is left of one side of the work area once the frame takes its part.
int room(int work_area, int frame) {
    return std::max(1, work_area - std::max(0, frame));
}

Size within(Size size, Size limit) {
    return {std::min(size.width, limit.width), std::min(size.height, limit.height)};
}

}  // namespace

WindowExtent fit_to_work_area(const WindowExtent& wanted, Size work_area, Size frame) {
    if (work_area.width <= 0 || work_area.height <= 0) {
        return wanted;
    }
    const Size limit{room(work_area.width, frame.width), room(work_area.height, frame.height)};
    WindowExtent fitted{within(wanted.inner, limit), std::nullopt};
    if (wanted.minimum) {
        fitted.minimum = within(*wanted.minimum, limit);
    }
    return fitted;
}

}  // namespace morvi::fw
