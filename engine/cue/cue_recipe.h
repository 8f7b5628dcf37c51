#pragma once

#include <cstdint>
#include <optional>

namespace morvi {

// Every number the cue panel needs to draw one style at one strength.
struct CueRecipe {
    // Raw values are the style codes that travel through the C interface.
    enum class Style : int {
        vignette = 0,
        softFocus = 1,
        desaturate = 2,
        ambientGlow = 3,
        washFocus = 4,
        colorWash = 5,
    };

    // The style for a code 0 to 5; none for any other integer.
    static std::optional<Style> styleFromRawValue(std::int64_t rawValue);

    // Out-of-range intensities take the nearest row, unknown style codes the vignette, and a
    // blur that is not finite the row's default radius.
    static CueRecipe make(std::int64_t style, std::int64_t intensity, double blur);

    Style style;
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
    double blurRadius;
    // Alpha of the cool grey shade toward the screen's edges beneath the soft-focus and
    // desaturate veils: a light veil alone is lost on a white screen.
    double focusShade;
    // The row the values come from, 1 to 3.
    int intensity = 1;
};

}  // namespace morvi
