#pragma once

#include <string>

#include "decision/detection_mode.h"
#include "decision/reaction_speed.h"

namespace morvi {

// The detection settings the main page reads at boot: {"mode":"mouth"|"face","speed":0|1|2}.
// The custom delay is not part of it.
std::string detection_settings_json(DetectionMode mode, ReactionSpeed speed);

}  // namespace morvi
