/*
 * Turns a recipe into a cue's layers, one fixed list per style ordered bottom to top, and builds
 * the single opacity curve that every layer and the cue's level follow.
 */
#include "cue/cue_scene.h"

namespace morvi {
namespace {

constexpr double kRestingOpacity = 0.0;
constexpr double kPeakOpacity = 1.0;

std::vector<CueLayer> layers_for(const CueRecipe& recipe) {
    using Kind = CueLayer::Kind;
    switch (recipe.style) {
        case CueRecipe::Style::vignette:
            return {{Kind::vignetteImage}};
        case CueRecipe::Style::softFocus:
            return {{Kind::shadeImage}, {Kind::flat, kVeilWhite, recipe.focusVeil}};
        case CueRecipe::Style::desaturate:
            return {{Kind::shadeImage}, {Kind::flat, kVeilWhite, recipe.desaturateVeil}};
        case CueRecipe::Style::ambientGlow:
            return {{Kind::ambientImage}};
        case CueRecipe::Style::washFocus:
            return {{Kind::flat, kLightLavender, recipe.comboColorAlpha},
                    {Kind::flat, kVeilWhite, recipe.comboVeil}};
        case CueRecipe::Style::colorWash:
            // The wash alone carries twice the combined style's colour alpha, with no white veil
            // over it.
            return {{Kind::flat, kLightLavender, 2 * recipe.comboColorAlpha}};
    }
    // Reached only for a style value outside the named cases, which gets no layers.
    return {};
}

}  // namespace

CueScene::CueScene(const CueRecipe& recipe) : recipe_{recipe}, layers_{layers_for(recipe)} {}

KeyframeAnimation cue_level_animation(const CueTimeline& timeline, double startLevel,
                                      double beginTime) {
    // With rest at 0 and peak at 1 this reduces to startLevel; for example, 0.4 starts the curve
    // at 0.4.
    const double from = kRestingOpacity + startLevel * (kPeakOpacity - kRestingOpacity);
    // The three curve segments are an eased rise, a linear hold and an eased fall, matching the
    // three intervals between the four key times.
    return KeyframeAnimation{CueTimeline::values(from, kPeakOpacity, kRestingOpacity),
                             timeline.keyTimes(),
                             {kEaseInEaseOut, kLinear, kEaseInEaseOut},
                             beginTime,
                             timeline.total()};
}

}  // namespace morvi
