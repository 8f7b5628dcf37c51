/*
 * Checks fit_to_work_area, which shrinks a window's inner size and its minimum to fit the work
 * area less the frame, against a table of screens. It also checks that a window without a minimum
 * keeps none.
 */
#include "fw/window_fit.h"

#include <optional>
#include <ostream>

#include <gtest/gtest.h>

namespace morvi::fw {

// Found by gtest beside the type, so that a failed case shows both sides.
void PrintTo(const WindowExtent& extent, std::ostream* out) {
    *out << extent.inner.width << "x" << extent.inner.height;
    // The minimum is printed only when the extent has one.
    if (extent.minimum) {
        *out << " min " << extent.minimum->width << "x" << extent.minimum->height;
    }
}

namespace {

TEST(FitToWorkArea, ShrinksOnlyWhatTheScreenCannotHold) {
    // The main window is 680 by 800 inside, with a minimum of 520 by 760.
    const WindowExtent main{{680, 800}, Size{520, 760}};
    struct Case {
        const char* screen;
        Size work_area;
        Size frame;
        WindowExtent fitted;
    };
    // On the laptop, 736 - 30 = 706 is under both 800 and 760, so both heights become 706 while
    // the width fits. When one pixel is short, 799 still holds the minimum height of 760, which
    // stays. A negative frame counts as no frame. A frame as large as the screen leaves 1 by 1. A
    // zero or negative work area leaves the window unchanged.
    const Case cases[] = {
        {"large screen: as configured", {1920, 1050}, {2, 30}, main},
        {"exactly room for it", {682, 830}, {2, 30}, main},
        {"laptop with a panel", {1366, 736}, {2, 30}, {{680, 706}, Size{520, 706}}},
        {"800x600", {800, 600}, {0, 0}, {{680, 600}, Size{520, 600}}},
        {"narrower than the minimum", {500, 400}, {10, 20}, {{490, 380}, Size{490, 380}}},
        {"one pixel short", {680, 799}, {0, 0}, {{680, 799}, Size{520, 760}}},
        {"no frame known", {1366, 700}, {-5, -5}, {{680, 700}, Size{520, 700}}},
        {"frame as large as the screen", {100, 100}, {100, 200}, {{1, 1}, Size{1, 1}}},
        {"unknown work area", {0, 0}, {0, 0}, main},
        {"no height", {1366, -1}, {0, 0}, main},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_to_work_area(main, c.work_area, c.frame), c.fitted) << c.screen;
    }
}

TEST(FitToWorkArea, AWindowWithoutMinimumGetsNone) {
    // The empty frame counts as 0 by 0, so the height is cut to 700 and the minimum stays absent.
    const WindowExtent fitted = fit_to_work_area({{680, 800}, std::nullopt}, {1366, 700}, {});
    EXPECT_EQ(fitted, (WindowExtent{{680, 700}, std::nullopt}));
}

}  // namespace
}  // namespace morvi::fw
