#include "cue/cue_band.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvi {
namespace {

// The full band's width as a share of the screen's shorter side, by intensity: wide enough to be
// seen at the edge of one's eye, narrow enough to leave every window's content in view.
constexpr std::array<double, 3> kFullWidth{0.02, 0.03, 0.045};
constexpr int kSteps = 4;

}  // namespace

CueColor cue_band_color(CueRecipe::Style style) {
    switch (style) {
        case CueRecipe::Style::vignette:
        case CueRecipe::Style::ambientGlow:
            return kDarkLavender;
        case CueRecipe::Style::softFocus:
        case CueRecipe::Style::desaturate:
            // The veils' near-white would vanish on a white screen, and the shade's dark grey on
            // a black one; the lavender stands apart from both.
            return kDarkLavender;
        case CueRecipe::Style::washFocus:
        case CueRecipe::Style::colorWash:
            return kLightLavender;
    }
    return kDarkLavender;
}

int cue_band_width(int intensity, double level, int shortSide) {
    if (!(level > 0) || shortSide <= 0) {
        return 0;
    }
    const double full = kFullWidth[static_cast<std::size_t>(std::clamp(intensity, 1, 3) - 1)] *
                        static_cast<double>(shortSide);
    const double step = std::ceil(std::min(level, 1.0) * kSteps) / kSteps;
    return std::max(1, static_cast<int>(std::lround(full * step)));
}

cairo_region_t* cue_band_region(int width, int height, int band) {
    const cairo_rectangle_int_t whole{0, 0, std::max(width, 0), std::max(height, 0)};
    cairo_region_t* region = cairo_region_create();
    if (band <= 0) {
        return region;
    }
    cairo_region_union_rectangle(region, &whole);
    // In 64 bits: twice a band near the largest int would overflow.
    const auto inside = [band](int side) {
        return static_cast<int>(std::max<long long>(side - 2LL * band, 0));
    };
    const cairo_rectangle_int_t inner{band, band, inside(whole.width), inside(whole.height)};
    cairo_region_subtract_rectangle(region, &inner);
    return region;
}

}  // namespace morvi
