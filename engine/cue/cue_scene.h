#pragma once

#include <vector>

#include "cue/cue_recipe.h"
#include "cue/cue_timeline.h"
#include "cue/keyframe_animation.h"

namespace morvi {

// Device RGB, each component 0…1.
struct CueColor {
    double red;
    double green;
    double blue;
};

inline constexpr CueColor kDarkLavender{143 / 255.0, 122 / 255.0, 174 / 255.0};
inline constexpr CueColor kLightLavender{190 / 255.0, 174 / 255.0, 214 / 255.0};
inline constexpr CueColor kPetrol{74 / 255.0, 132 / 255.0, 126 / 255.0};
inline constexpr CueColor kVeilWhite{250 / 255.0, 252 / 255.0, 250 / 255.0};
// A cool, neutral grey: darkens the screen's edges without tinting them.
// Dark and cool: at the shade's low alphas it turns white a light, cool grey, and outweighs the
// light veil over a mid-grey screen instead of cancelling it.
inline constexpr CueColor kShadeGrey{28 / 255.0, 32 / 255.0, 42 / 255.0};

struct CueLayer {
    enum class Kind {
        flat,           // `color` at `alpha` over the whole screen
        vignetteImage,  // the recipe's vignette gradients
        ambientImage,   // the recipe's glow and edge-ring gradients
        shadeImage,     // the recipe's grey shade toward the edges
    };

    Kind kind;
    CueColor color{};
    double alpha = 0.0;
};

// The layers of one cue, bottom to top. X11 cannot filter what lies behind a window: the styles
// that blur or drain the colour of the screen draw a filtered still picture of it beneath these
// layers where one can be taken (see cue_way.h), and their veils, shades and washes in any case.
class CueScene {
  public:
    explicit CueScene(const CueRecipe& recipe);

    const CueRecipe& recipe() const { return recipe_; }
    const std::vector<CueLayer>& layers() const { return layers_; }

  private:
    CueRecipe recipe_;
    std::vector<CueLayer> layers_;
};

// Without blur and saturation every layer animates only its opacity, from rest at 0 to a peak of
// 1, so one curve serves them all and is also the cue's level. It starts at `beginTime` from
// `startLevel`, the level a replaced cue had reached.
KeyframeAnimation cue_level_animation(const CueTimeline& timeline, double startLevel,
                                      double beginTime);

}  // namespace morvi
