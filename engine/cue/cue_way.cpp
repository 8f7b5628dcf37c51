/*
 * Decides how a cue reaches the screen. It picks the filter for the screen's picture, chooses
 * between the opaque band, the layers alone or a picture beneath the layers from the session's
 * abilities, and falls back to layers when no picture came. It also decides whether a starting cue
 * takes a new picture, reuses the earlier one or goes without.
 */
#include "cue/cue_way.h"

#include <cmath>

namespace morvi {

std::optional<CuePictureFilter> cue_picture_filter(const CueRecipe& recipe, double scale) {
    // For example, a scale of 2 with blurRadius 8 gives a 16-pixel blur, while NaN, infinity or
    // 0.5 count as 1.
    const double pixels = std::isfinite(scale) && scale > 1 ? scale : 1.0;
    switch (recipe.style) {
        case CueRecipe::Style::softFocus:
        case CueRecipe::Style::washFocus:
            return CuePictureFilter{CuePictureFilter::Kind::blur, recipe.blurRadius * pixels};
        case CueRecipe::Style::desaturate:
            // Saturation is a fraction rather than a distance, so the scale does not apply to it.
            return CuePictureFilter{CuePictureFilter::Kind::saturate, recipe.saturationMin};
        case CueRecipe::Style::vignette:
        case CueRecipe::Style::ambientGlow:
        case CueRecipe::Style::colorWash:
            return std::nullopt;
    }
    return std::nullopt;
}

CueWay cue_way(CueRecipe::Style style, const CueSession& session) {
    // Without compositing, every style becomes the band.
    if (!session.composited) {
        return CueWay::band;
    }
    const bool filters = style == CueRecipe::Style::softFocus ||
                         style == CueRecipe::Style::desaturate ||
                         style == CueRecipe::Style::washFocus;
    // All three are needed: a filtering style, a root that holds the shown pixels, and a way to
    // take pictures.
    return filters && session.serverHoldsPixels && session.canTakePictures
               ? CueWay::pictureBeneathLayers
               : CueWay::layers;
}

CueWay cue_way_once_taken(CueWay way, bool taken) {
    // Only the picture way is demoted; band and layers pass through unchanged.
    return way == CueWay::pictureBeneathLayers && !taken ? CueWay::layers : way;
}

CuePictureSource cue_picture_source(bool panelShows, const std::optional<CuePictureKey>& earlier,
                                    const CuePictureKey& wanted) {
    if (!panelShows) {
        return CuePictureSource::take;
    }
    // An empty `earlier` never equals `wanted`, so a showing panel with no earlier picture goes
    // without.
    return earlier == wanted ? CuePictureSource::keepEarlier : CuePictureSource::none;
}

}  // namespace morvi
