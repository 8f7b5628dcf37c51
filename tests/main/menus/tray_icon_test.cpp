#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/tray_icon.h"

namespace morvi {
namespace {

std::uint8_t alpha(const fw::Image& icon, int x, int y) {
    return icon.rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4 + 3];
}

TEST(TrayIcon, ARingOpenInItsUpperRightWithADotInTheOpening) {
    const fw::Image icon = tray_template_icon();
    ASSERT_EQ(icon.width, 36);
    ASSERT_EQ(icon.height, 36);
    ASSERT_EQ(icon.rgba.size(), 5184u);

    EXPECT_EQ(alpha(icon, 18, 18), 0);    // the centre
    EXPECT_EQ(alpha(icon, 6, 18), 255);   // the ring, left
    EXPECT_EQ(alpha(icon, 18, 29), 255);  // the ring, bottom
    EXPECT_EQ(alpha(icon, 17, 6), 255);   // the ring, top, left of the opening
    EXPECT_EQ(alpha(icon, 28, 12), 0);    // the opening, beside the dot
    EXPECT_EQ(alpha(icon, 26, 9), 255);   // the dot
    EXPECT_EQ(alpha(icon, 0, 0), 0);
    EXPECT_EQ(alpha(icon, 35, 35), 0);

    bool soft_edge = false;
    for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
        EXPECT_TRUE(icon.rgba[at] == icon.rgba[at + 1] && icon.rgba[at] == icon.rgba[at + 2])
            << "grey tones only";
        soft_edge = soft_edge || (icon.rgba[at + 3] > 0 && icon.rgba[at + 3] < 255);
    }
    EXPECT_TRUE(soft_edge);
}

// Tray hosts show the pixels untinted: a mark of one shade vanishes on a panel of that shade.
// Both icons carry an opaque black and an opaque white part, on the ring and on the dot.
TEST(TrayIcon, TheMarkIsTwoTonedSoItReadsOnLightAndDarkPanels) {
    const fw::Image dark_outside = tray_template_icon();
    const fw::Image light_outside = tray_light_icon();
    const auto shade = [](const fw::Image& icon, int x, int y) {
        return icon.rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4];
    };
    struct Point {
        int x, y;
        bool outer;
    };
    const std::vector<Point> points{
        {5, 18, true},  {7, 18, false},   // the ring, left: outer and inner half
        {18, 30, true}, {18, 28, false},  // the ring, bottom
        {26, 9, true},  {24, 10, false},  // the dot: core and rim
    };
    for (const Point& p : points) {
        EXPECT_EQ(alpha(dark_outside, p.x, p.y), 255) << p.x << "," << p.y;
        EXPECT_EQ(shade(dark_outside, p.x, p.y), p.outer ? 0 : 255) << p.x << "," << p.y;
        EXPECT_EQ(shade(light_outside, p.x, p.y), p.outer ? 255 : 0) << p.x << "," << p.y;
    }
    ASSERT_EQ(light_outside.rgba.size(), dark_outside.rgba.size());
    for (std::size_t at = 3; at < light_outside.rgba.size(); at += 4) {
        EXPECT_EQ(light_outside.rgba[at], dark_outside.rgba[at]) << "the same shape";
    }
}

TEST(TrayIcon, ADarkThemeIsTheDarkPreferenceOrADarkThemeName) {
    struct Case {
        bool prefers_dark;
        std::string name;
        bool dark;
    };
    const std::vector<Case> cases{
        {false, "Adwaita", false},     {true, "Adwaita", true},    {false, "Adwaita-dark", true},
        {false, "Adwaita-Dark", true}, {false, "Yaru:dark", true}, {false, "HighContrast", false},
        {false, "Darkish", false},     {false, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(theme_is_dark(c.prefers_dark, c.name), c.dark) << c.name;
    }
}

}  // namespace
}  // namespace morvi
