/*
 * Maps any requested volume to 0-1: NaN gives 0, and 1.7 gives 1.
 */
#include "sound/sound_player.h"

#include <algorithm>
#include <cmath>

namespace morvi {

double playbackVolume(double volume) {
    if (std::isnan(volume))
        return 0;
    return std::clamp(volume, 0.0, 1.0);
}

}  // namespace morvi
