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
constexpr double kDotCoreRadius = 1.4;
constexpr double kCos45 = 0.70710678118654752;
constexpr double kTan20 = 0.36397023426620236;
constexpr double kTan70 = 2.7474774194546221;
constexpr double kDotX = kCentre + kRingRadius * kCos45;
constexpr double kDotY = kCentre - kRingRadius * kCos45;
constexpr int kSamples = 4;  // per axis, for the anti-aliased edge

// Which tone a point of the mark has. The mark is two-toned so that it reads on any panel: tray
// hosts on this desktop show the pixels as they are, and a dark panel may sit beside a light
// application theme. The ring's outer half and the dot's core carry the outer tone, the ring's
// inner half and the dot's rim the inner one.
enum class Tone { none, outer, inner };

constexpr Tone tone_at(double x, double y) {
    const double dx = x - kCentre;
    const double up = kCentre - y;
    const double distance = dx * dx + up * up;
    const bool on_ring =
        distance >= kInnerRadius * kInnerRadius && distance <= kOuterRadius * kOuterRadius;
    const bool in_opening = dx > 0 && up >= kTan20 * dx && up <= kTan70 * dx;
    const double dot_x = x - kDotX;
    const double dot_y = y - kDotY;
    const double dot_distance = dot_x * dot_x + dot_y * dot_y;
    if (dot_distance <= kDotRadius * kDotRadius) {
        return dot_distance <= kDotCoreRadius * kDotCoreRadius ? Tone::outer : Tone::inner;
    }
    if (on_ring && !in_opening) {
        return distance >= kRingRadius * kRingRadius ? Tone::outer : Tone::inner;
    }
    return Tone::none;
}

constexpr std::array<std::uint8_t, kBytes> draw(std::uint8_t outer, std::uint8_t inner) {
    std::array<std::uint8_t, kBytes> pixels{};
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            int hits = 0;
            int tone_sum = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Tone tone =
                        tone_at(column + (sx + 0.5) / kSamples, row + (sy + 0.5) / kSamples);
                    if (tone != Tone::none) {
                        ++hits;
                        tone_sum += tone == Tone::outer ? outer : inner;
                    }
                }
            }
            const std::size_t at = (static_cast<std::size_t>(row) * kSide + column) * 4;
            // Straight alpha: the colour is the mean tone of the covered samples.
            const auto colour =
                static_cast<std::uint8_t>(hits == 0 ? outer : (tone_sum + hits / 2) / hits);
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
constexpr std::array<std::uint8_t, kBytes> kTemplatePixels = draw(0, 255);
constexpr std::array<std::uint8_t, kBytes> kLightPixels = draw(255, 0);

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
