// Whether the default cue is seen, measured on the screen as its user would see it: the
// application's test build on a simulated webcam, on a 1600 × 1000 screen with a window manager
// and a compositing manager, its settings as they come (the native renderer, soft focus at
// strength 2; strength 1 once too). Over each backdrop (white, mid grey, black, a page of small
// black text on white) a hand at the mouth brings a cue; the screen is pictured just before it and
// at its peak, and the change is measured in luminance (0 to 255): the share of the screen that
// moved by a number of levels, and how much of the text's fine detail was lost in the middle of
// the screen. Without a compositing manager the cue is a band along the edges, whose colour must
// stand out from white and from black. Every figure is printed and kept, with the pictures, in
// the artefact folder.
// Usage: morvi_e2e_cue_visibility <probe on the simulated camera> <artefact folder>
#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cue_visibility_fixture.h"

namespace morvi::test {
namespace {

// What one backdrop's cue must change on the screen: a share of at least a quarter of the screen
// moved by `levels`, or (levels 0) the middle half's fine detail lowered by `detail_drop`.
struct Backdrop {
    std::string name;
    ScreenBackdrop::Painter paint;
    int intensity;
    double levels;
    double detail_drop;
};

constexpr double kShareNeeded = 0.25;

TEST_F(CueVisibility, TheDefaultCueIsSeenOverWhiteGreyBlackAndText) {
    ASSERT_TRUE(x_.composited()) << "run beside a compositing manager";
    ASSERT_TRUE(start_detection()) << "detection did not start";
    const std::vector<Backdrop> backdrops = {
        {"white", plain_colour(1, 1, 1), 2, 16, 0},
        {"mid-grey", plain_colour(128 / 255.0, 128 / 255.0, 128 / 255.0), 2, 10, 0},
        {"black", plain_colour(0, 0, 0), 2, 16, 0},
        // A blur; a light veil alone lowers it only by its own share (about a sixth at strength 2).
        {"text", page_of_text(), 2, 0, 0.40},
        {"white", plain_colour(1, 1, 1), 1, 8, 0},
    };
    int intensity = 2;
    for (const Backdrop& backdrop : backdrops) {
        const std::string name = backdrop.name + "-strength-" + std::to_string(backdrop.intensity);
        if (backdrop.intensity != intensity) {
            ASSERT_TRUE(set_intensity(backdrop.intensity)) << name;
            intensity = backdrop.intensity;
        }
        const ScreenBackdrop window(backdrop.paint);
        const std::optional<CueAtPeak> cue = cue_over(window);
        ASSERT_TRUE(cue) << name;
        keep(*cue, name);

        const Area middle = middle_half(cue->before);
        const double detail_before = detail(cue->before, middle);
        const double detail_drop =
            detail_before > 0 ? 1 - detail(cue->peak, middle) / detail_before : 0;
        std::ostringstream line;
        line << std::fixed << std::setprecision(1) << name << ": screen changed by >= 8 levels "
             << percent(share_changed(cue->before, cue->peak, 8)) << ", >= 10 "
             << percent(share_changed(cue->before, cue->peak, 10)) << ", >= 16 "
             << percent(share_changed(cue->before, cue->peak, 16)) << "; at most "
             << largest_change(cue->before, cue->peak) << " levels; mean "
             << mean_change(cue->before, cue->peak, 1) << "; fine detail of the middle half "
             << (detail_drop >= 0 ? "fell" : "rose") << " by " << percent(std::abs(detail_drop));
        report(line.str());

        if (backdrop.levels > 0) {
            const double share = share_changed(cue->before, cue->peak, backdrop.levels);
            EXPECT_GE(share, kShareNeeded)
                << name << ": only " << percent(share) << " of the screen changed by "
                << backdrop.levels << " levels or more";
        } else {
            EXPECT_GE(detail_drop, backdrop.detail_drop)
                << name << ": the fine detail fell by only " << percent(detail_drop);
        }
    }
}

using CueVisibilityWithoutCompositor = CueVisibility;

// No window can be translucent without a compositing manager: the cue is an opaque band along the
// screen's edges, which must stand out from white and from black.
TEST_F(CueVisibilityWithoutCompositor, TheBandStandsOutFromWhiteAndBlack) {
    ASSERT_FALSE(x_.composited()) << "run without a compositing manager";
    ASSERT_TRUE(start_detection()) << "detection did not start";
    const ScreenBackdrop white(plain_colour(1, 1, 1));
    const std::optional<CueAtPeak> cue = cue_over(white);
    ASSERT_TRUE(cue);
    keep(*cue, "band-over-white");

    const int w = cue->peak.width;
    const int h = cue->peak.height;
    // Two pixels in from each edge: inside the band from its first step on.
    const std::vector<std::pair<int, int>> band = {{2, 2},         {w - 3, 2},    {2, h - 3},
                                                   {w - 3, h - 3}, {w / 2, 2},    {w / 2, h - 3},
                                                   {2, h / 2},     {w - 3, h / 2}};
    double from_white = 255;
    double from_black = 255;
    std::ostringstream colours;
    for (const auto& [x, y] : band) {
        const std::uint32_t pixel = cue->peak.at(x, y);
        from_white = std::min(from_white, 255 - luminance(pixel));
        from_black = std::min(from_black, luminance(pixel));
        colours << " (" << ((pixel >> 16) & 0xff) << ", " << ((pixel >> 8) & 0xff) << ", "
                << (pixel & 0xff) << ")";
    }
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << "band over white: colours" << colours.str()
         << "; differs from white by at least " << from_white << " levels, from black by at least "
         << from_black;
    report(line.str());
    EXPECT_GE(from_white, 40) << "the band hardly differs from white";
    EXPECT_GE(from_black, 40) << "the band hardly differs from black";
}

}  // namespace
}  // namespace morvi::test
