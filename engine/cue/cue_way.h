#pragma once

#include <optional>

#include "cue/cue_recipe.h"
#include "cue/cue_surface.h"

namespace morvi {

// How a cue is drawn on this screen. X11 cannot filter what lies behind a window, so a style that
// blurs or drains the colour of the screen draws a filtered still picture of it beneath its
// layers, where the picture can be taken.

// The filter a style applies to the screen's picture.
struct CuePictureFilter {
    enum class Kind { blur, saturate };
    Kind kind;
    double amount;  // blur: radius in device pixels; saturate: 1 unchanged … 0 grey

    bool operator==(const CuePictureFilter&) const = default;
};

// The style's filter at its peak on a monitor of `scale` device pixels per screen unit (a scale
// below 1 or not a number counts as 1); none for styles that only tint the screen.
std::optional<CuePictureFilter> cue_picture_filter(const CueRecipe& recipe, double scale);

// What the screen allows for a cue.
struct CueSession {
    bool composited;         // a compositing manager blends translucent windows
    bool serverHoldsPixels;  // the X server's root holds what is shown (not so on Xwayland)
    bool canTakePictures;    // a way to take pictures of the screen was given
};

enum class CueWay {
    band,                  // an opaque band along the edges: nothing can be translucent
    layers,                // the style's translucent layers alone
    pictureBeneathLayers,  // the filtered picture of the screen, the layers over it
};

CueWay cue_way(CueRecipe::Style style, const CueSession& session);

// Once the picture was asked for: without one (it could not be taken) the layers stand alone,
// never over a black or empty picture.
CueWay cue_way_once_taken(CueWay way, bool taken);

// A picture of a monitor, filtered for a style.
struct CuePictureKey {
    CueScreen area;  // device pixels
    CuePictureFilter filter;

    bool operator==(const CuePictureKey&) const = default;
};

enum class CuePictureSource {
    take,         // take a new picture before the panel shows
    keepEarlier,  // the cue before had the same picture: keep it
    none,         // go without
};

// Where a starting cue's picture comes from. A panel showing on screen would be in a new picture
// of it, so a cue replacing one that shows keeps the earlier picture when it is the same, and
// otherwise goes without. (A panel mapped at level 0 shows nothing.)
CuePictureSource cue_picture_source(bool panelShows, const std::optional<CuePictureKey>& earlier,
                                    const CuePictureKey& wanted);

}  // namespace morvi
