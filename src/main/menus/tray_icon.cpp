#include "menus/tray_icon.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace morvi {
namespace {

constexpr int kSide = 36;
constexpr std::size_t kBytes = kSide * kSide * 4;

// Geometry in pixels, y growing downwards.
constexpr double kCentre = kSide / 2.0;
constexpr double kOuterRadius = 13.5;
constexpr double kInnerRadius = kOuterRadius - 3.5;
constexpr double kRingRadius = (kOuterRadius + kInnerRadius) / 2;
constexpr double kDotRadius = 2.5;
constexpr double kCos45 = 0.70710678118654752;
constexpr double kTan20 = 0.36397023426620236;
constexpr double kTan70 = 2.7474774194546221;
constexpr double kDotX = kCentre + kRingRadius * kCos45;
constexpr double kDotY = kCentre - kRingRadius * kCos45;
constexpr int kSamples = 4;  // per axis, for the anti-aliased edge

constexpr bool covered(double x, double y) {
    const double dx = x - kCentre;
    const double up = kCentre - y;
    const double distance = dx * dx + up * up;
    const bool on_ring =
        distance >= kInnerRadius * kInnerRadius && distance <= kOuterRadius * kOuterRadius;
    const bool in_opening = dx > 0 && up >= kTan20 * dx && up <= kTan70 * dx;
    const double dot_x = x - kDotX;
    const double dot_y = y - kDotY;
    const bool on_dot = dot_x * dot_x + dot_y * dot_y <= kDotRadius * kDotRadius;
    return (on_ring && !in_opening) || on_dot;
}

constexpr std::array<std::uint8_t, kBytes> draw(std::uint8_t colour) {
    std::array<std::uint8_t, kBytes> pixels{};
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    hits += covered(column + (sx + 0.5) / kSamples, row + (sy + 0.5) / kSamples);
                }
            }
            const std::size_t at = (static_cast<std::size_t>(row) * kSide + column) * 4;
            pixels[at] = colour;
            pixels[at + 1] = colour;
            pixels[at + 2] = colour;
            constexpr int kAll = kSamples * kSamples;
            pixels[at + 3] = static_cast<std::uint8_t>((hits * 255 + kAll / 2) / kAll);
        }
    }
    return pixels;
}

// Drawn while compiling: the program carries the finished pixels.
constexpr std::array<std::uint8_t, kBytes> kTemplatePixels = draw(0);
constexpr std::array<std::uint8_t, kBytes> kLightPixels = draw(255);

fw::Image image(const std::array<std::uint8_t, kBytes>& pixels) {
    return {kSide, kSide, {pixels.begin(), pixels.end()}};
}

}  // namespace

fw::Image tray_template_icon() {
    return image(kTemplatePixels);
}

fw::Image tray_light_icon() {
    return image(kLightPixels);
}

bool theme_is_dark(bool prefers_dark_theme, std::string_view theme_name) {
    std::string name(theme_name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return prefers_dark_theme || name.ends_with("-dark") || name.ends_with(":dark");
}

}  // namespace morvi
