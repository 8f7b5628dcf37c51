#pragma once

#include <cstdint>

#include "support/screen_picture.h"

namespace morvi::test {

// Luminance 0 to 255 of a 0x00RRGGBB pixel (Rec. 709 weights).
double luminance(std::uint32_t pixel);

// The part of the screen whose luminance moved by at least `levels` from one picture to the
// other, 0 to 1. The pictures are of the same size.
double share_changed(const ScreenPicture& before, const ScreenPicture& after, double levels);

// The mean luminance change over every `step`-th pixel of every `step`-th row: a quick measure of
// how far a picture has moved from another, for following a cue as it rises.
double mean_change(const ScreenPicture& before, const ScreenPicture& after, int step);

// The most any pixel's luminance moved.
double largest_change(const ScreenPicture& before, const ScreenPicture& after);

struct Area {
    int x;
    int y;
    int width;
    int height;
};

// The middle half of a picture: its central 50 % of the width and of the height.
Area middle_half(const ScreenPicture& picture);

// The fine detail of an area: the variance of the luminance's Laplacian (four neighbours), which a
// blur lowers and a flat veil lowers only by its own share.
double detail(const ScreenPicture& picture, Area area);

}  // namespace morvi::test
