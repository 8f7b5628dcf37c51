#pragma once

#include "cue/cue_image.h"

namespace morvi::test {

// What the native cue panel shows at a cue's peak over a screen of one colour (components 0 to
// 255): the scene's layers drawn with cairo over an opaque picture of that colour, as the panel
// draws them. Null when cairo cannot draw it.
CueImage native_cue_look(int style, int intensity, int width, int height, int red, int green,
                         int blue);

}  // namespace morvi::test
