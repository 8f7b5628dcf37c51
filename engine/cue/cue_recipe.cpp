/*
 * Builds a CueRecipe from raw codes: the intensity is clamped to 1 to 3 and picks a row of a fixed
 * table whose values are copied as they are, an unknown style code becomes the vignette, and a
 * finite blur is clamped to 0.5 to 10 device pixels while a non-finite one takes the row's
 * default.
 */
#include "cue/cue_recipe.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvi {
namespace {

// One strength's values; kIntensityTable fills these fields by position, so reordering them would
// silently swap the tuned values.
struct IntensityRow {
    double vignetteEdge;
    double vignetteMid;
    double focusVeil;
    double desaturateVeil;
    double ambientAlpha;
    double ambientPetrolAlpha;
    double ambientEdgeAlpha;
    double comboColorAlpha;
    double comboVeil;
    double saturationMin;
    double defaultBlur;
    double focusShade;
};

// The values are tuned one by one; none is derived from another.
constexpr std::array<IntensityRow, 3> kIntensityTable{{
    {0.22, 0.092, 0.06, 0.012, 0.24, 0.197, 0.043, 0.055, 0.009, 0.76, 1.4, 0.16},
    {0.34, 0.143, 0.09, 0.022, 0.38, 0.312, 0.068, 0.085, 0.013, 0.56, 2.7, 0.26},
    {0.48, 0.202, 0.13, 0.035, 0.56, 0.459, 0.101, 0.12, 0.02, 0.34, 4.4, 0.36},
}};

constexpr double kMinBlur = 0.5;
constexpr double kMaxBlur = 10.0;

}  // namespace

std::optional<CueRecipe::Style> CueRecipe::styleFromRawValue(std::int64_t rawValue) {
    // Valid codes are the contiguous range 0 to 5, so checking the two ends suffices.
    if (rawValue < static_cast<int>(Style::vignette) ||
        rawValue > static_cast<int>(Style::colorWash)) {
        return std::nullopt;
    }
    return static_cast<Style>(rawValue);
}

CueRecipe CueRecipe::make(std::int64_t style, std::int64_t intensity, double blur) {
    // Clamping before subtracting keeps the most negative intensity from overflowing.
    const int strength = static_cast<int>(std::clamp<std::int64_t>(intensity, 1, 3));
    // Strength 1 to 3 gives index 0 to 2: intensity 7 clamps to 3 and takes the last row, whose
    // default blur is 4.4.
    const auto& row = kIntensityTable[static_cast<std::size_t>(strength - 1)];
    const double blurRadius =
        std::isfinite(blur) ? std::max(std::min(blur, kMaxBlur), kMinBlur) : row.defaultBlur;
    return CueRecipe{
        .style = styleFromRawValue(style).value_or(Style::vignette),
        .vignetteEdge = row.vignetteEdge,
        .vignetteMid = row.vignetteMid,
        .focusVeil = row.focusVeil,
        .desaturateVeil = row.desaturateVeil,
        .ambientAlpha = row.ambientAlpha,
        .ambientPetrolAlpha = row.ambientPetrolAlpha,
        .ambientEdgeAlpha = row.ambientEdgeAlpha,
        .comboColorAlpha = row.comboColorAlpha,
        .comboVeil = row.comboVeil,
        .saturationMin = row.saturationMin,
        .blurRadius = blurRadius,
        .focusShade = row.focusShade,
        .intensity = strength,
    };
}

}  // namespace morvi
