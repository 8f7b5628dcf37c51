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
        EXPECT_EQ(icon.rgba[at] | icon.rgba[at + 1] | icon.rgba[at + 2], 0) << "black only";
        soft_edge = soft_edge || (icon.rgba[at + 3] > 0 && icon.rgba[at + 3] < 255);
    }
    EXPECT_TRUE(soft_edge);
}

TEST(TrayIcon, TheLightVariantIsTheSameShapeInWhite) {
    const fw::Image dark = tray_template_icon();
    const fw::Image light = tray_light_icon();
    ASSERT_EQ(light.rgba.size(), dark.rgba.size());
    for (std::size_t at = 0; at < light.rgba.size(); at += 4) {
        EXPECT_EQ(light.rgba[at], 255);
        EXPECT_EQ(light.rgba[at + 1], 255);
        EXPECT_EQ(light.rgba[at + 2], 255);
        EXPECT_EQ(light.rgba[at + 3], dark.rgba[at + 3]);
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
