/*
 * Tests the pure functions behind the opaque cue band shown without a compositing manager: its
 * width for an intensity and fade level, its colour per style, and the cairo region it covers.
 * Widths are taken from the screen's short side and stepped in quarters of the level, so a whole
 * fade redraws the band only a few times.
 */
#include "cue/cue_band.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace morvi {
namespace {

TEST(CueBandWidth, GrowsWithTheLevelInQuarterStepsUpToTheIntensitysWidth) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A 1000-pixel short side: full widths 20, 30 and 45 pixels.
    const struct {
        int intensity;
        double level;
        int width;
    } cases[] = {
        {3, 0.0, 0},   {3, 1e-9, 11}, {3, 0.25, 11}, {3, 0.26, 23},      {3, 0.5, 23},
        {3, 0.74, 34}, {3, 0.99, 45}, {3, 1.0, 45},  {2, 1.0, 30},       {1, 1.0, 20},
        {1, 0.1, 5},   {0, 1.0, 20},  {9, 1.0, 45},  {INT_MIN, 1.0, 20}, {2, -0.5, 0},
        {2, 7.0, 30},  {2, nan, 0},   {2, inf, 30},  {2, -inf, 0},
    };
    // Traced for intensity 3: the level rounds up to a quarter, so 1e-9 and 0.25 give 45 × 0.25 →
    // 11, 0.26 gives 22.5 → 23 and 0.74 gives 33.75 → 34. Intensities are clamped to 1..3 and
    // levels to 0..1, and NaN gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(cue_band_width(c.intensity, c.level, 1000), c.width)
            << "intensity " << c.intensity << ", level " << c.level;
    }
}

TEST(CueBandWidth, TakesOnlyAFewWidthsOverAWholeFade) {
    int changes = 0;
    int last = 0;
    for (int i = 0; i <= 1000; ++i) {
        // A 1080-pixel short side at intensity 3, with the level rising in thousandths from 0 to
        // 1.
        const int width = cue_band_width(3, i / 1000.0, 1080);
        EXPECT_GE(width, last) << "the band narrowed while the level rose, at " << i;
        changes += width != last ? 1 : 0;
        last = width;
    }
    // One change for each quarter of the level.
    EXPECT_EQ(changes, 4);
}

TEST(CueBandWidth, AVisibleLevelOnATinyScreenIsStillAPixelWide) {
    // A 10-pixel side at intensity 1 and level 0.1 computes to 0.05 pixels, raised to 1; a zero or
    // negative side gives no band.
    EXPECT_EQ(cue_band_width(1, 0.1, 10), 1);
    EXPECT_EQ(cue_band_width(3, 1.0, 0), 0);
    EXPECT_EQ(cue_band_width(3, 1.0, -5), 0);
}

TEST(CueBandColor, IsTheColourTheStyleTintsWith) {
    using Style = CueRecipe::Style;
    const struct {
        Style style;
        CueColor color;
    } cases[] = {
        {Style::vignette, kDarkLavender},   {Style::softFocus, kDarkLavender},
        {Style::desaturate, kDarkLavender}, {Style::ambientGlow, kDarkLavender},
        {Style::washFocus, kLightLavender}, {Style::colorWash, kLightLavender},
    };
    for (const auto& c : cases) {
        const CueColor color = cue_band_color(c.style);
        EXPECT_EQ(color.red, c.color.red) << static_cast<int>(c.style);
        EXPECT_EQ(color.green, c.color.green) << static_cast<int>(c.style);
        EXPECT_EQ(color.blue, c.color.blue) << static_cast<int>(c.style);
        // Seen on a white screen and on a black one alike.
        const double luminance =
            255 * (0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue);
        // Rec. 709 luminance weights, with the channels in 0..1 scaled to 0..255 levels.
        EXPECT_GE(luminance, 40) << static_cast<int>(c.style);
        EXPECT_LE(luminance, 255 - 40) << static_cast<int>(c.style);
    }
}

// Whether the region holds the pixel at (x, y).
bool covers(cairo_region_t* region, int x, int y) {
    return cairo_region_contains_point(region, x, y) != 0;
}

TEST(CueBandRegion, IsTheWindowLessItsMiddle) {
    // A 200 by 100 window with a 10-pixel band covers columns 0 to 9 and 190 to 199 and rows 0 to
    // 9 and 90 to 99; the rest is the hole.
    cairo_region_t* band = cue_band_region(200, 100, 10);
    EXPECT_TRUE(covers(band, 0, 0));
    EXPECT_TRUE(covers(band, 9, 50));
    EXPECT_FALSE(covers(band, 10, 50));
    EXPECT_FALSE(covers(band, 100, 50));
    EXPECT_FALSE(covers(band, 189, 89));
    EXPECT_TRUE(covers(band, 190, 50));
    EXPECT_TRUE(covers(band, 100, 90));
    EXPECT_TRUE(covers(band, 199, 99));
    // x = 200 lies just outside the window.
    EXPECT_FALSE(covers(band, 200, 50));
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(band, &extents);
    // The extents are the whole window, since the band reaches every edge.
    EXPECT_EQ(extents.width, 200);
    EXPECT_EQ(extents.height, 100);
    cairo_region_destroy(band);
}

TEST(CueBandRegion, EmptyAtRestAndWholeWhenTheEdgesMeet) {
    // A zero or negative band gives an empty region; 50 on a 100-pixel height, or INT_MAX, meets
    // in the middle and covers the whole window.
    const struct {
        int band;
        bool empty;
        bool middleCovered;
    } cases[] = {{0, true, false}, {-3, true, false}, {50, false, true}, {INT_MAX, false, true}};
    for (const auto& c : cases) {
        cairo_region_t* region = cue_band_region(200, 100, c.band);
        EXPECT_EQ(cairo_region_is_empty(region) != 0, c.empty) << c.band;
        EXPECT_EQ(covers(region, 100, 50), c.middleCovered) << c.band;
        cairo_region_destroy(region);
    }
}

}  // namespace
}  // namespace morvi
