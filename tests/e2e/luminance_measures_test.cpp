/*
 * Checks the luminance measures on small grey pictures built from a level function. One test
 * compares four pixels against a uniform row of 200 to fix the thresholds and averages. The other
 * checks that a light veil scales detail by about the square of its contrast, and that a 3×3 box
 * blur cuts it far below that.
 */
#include "luminance_measures.h"

#include <array>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace morvi::test {
namespace {

// The level goes into all three channels, so luminance returns it; it must stay within 0 to 255,
// or it spills into the next channel.
std::uint32_t grey(int level) {
    const auto value = static_cast<std::uint32_t>(level);
    return (value << 16) | (value << 8) | value;
}

// Pixels are pushed row by row, left to right.
ScreenPicture picture(int width, int height, const std::function<int(int x, int y)>& level) {
    ScreenPicture made{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            made.pixels.push_back(grey(level(x, y)));
        }
    }
    return made;
}

// Dark lines every fourth column and row on white, as small text leaves them.
int lines(int x, int y) {
    return x % 4 == 0 || y % 4 == 0 ? 0 : 255;
}

TEST(LuminanceMeasures, ShareChangedCountsThePixelsThatMovedByTheLevelsEitherWay) {
    const ScreenPicture before = picture(4, 1, [](int, int) { return 200; });
    // Changes of 0, 10, 16 and 16: at 16 two count (0.5), at 10 three (0.75); the largest is 16
    // and the mean 42 / 4 = 10.5.
    constexpr std::array kAfter{200, 190, 184, 216};
    const ScreenPicture after =
        picture(4, 1, [&](int x, int) { return kAfter[static_cast<std::size_t>(x)]; });
    EXPECT_DOUBLE_EQ(share_changed(before, after, 16), 0.5);
    EXPECT_DOUBLE_EQ(share_changed(before, after, 10), 0.75);
    EXPECT_NEAR(largest_change(before, after), 16, 1e-9);
    EXPECT_NEAR(mean_change(before, after, 1), 10.5, 1e-9);
}

TEST(LuminanceMeasures, AVeilLowersTheDetailByItsOwnShareAndABlurByMuchMore) {
    const ScreenPicture sharp = picture(64, 64, lines);
    const Area middle = middle_half(sharp);
    EXPECT_EQ(middle.x, 16);
    EXPECT_EQ(middle.width, 32);
    // A light veil at alpha 0.09: the contrast keeps 91 %, the detail 0.91².
    const ScreenPicture veiled = picture(64, 64, [](int x, int y) {
        // Dark lines become 23 (22.5 rounded) and white stays 255, so the contrast is 232 of 255.
        return static_cast<int>(std::lround(0.91 * lines(x, y) + 0.09 * 250));
    });
    EXPECT_NEAR(detail(veiled, middle) / detail(sharp, middle), 0.91 * 0.91, 0.01);
    // A blur over three pixels each way.
    const ScreenPicture blurred = picture(64, 64, [](int x, int y) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The shift by 4 keeps the coordinate non-negative at x = 0 with dx = -1, so %
                // never goes negative, and the four-pixel period leaves the pattern unchanged.
                sum += lines(x + dx + 4, y + dy + 4);
            }
        }
        // Integer division truncates the box average.
        return sum / 9;
    });
    EXPECT_LT(detail(blurred, middle) / detail(sharp, middle), 0.3);
}

}  // namespace
}  // namespace morvi::test
