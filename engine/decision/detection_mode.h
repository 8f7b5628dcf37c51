#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "decision/proximity_gate.h"
#include "decision/reaction_speed.h"

namespace morvi {

// What the hand must approach: the mouth, or the whole face including the forehead.
enum class DetectionMode : int { mouth = 0, face = 1 };

std::optional<DetectionMode> detection_mode_from_raw(std::int64_t raw);

// "mouth" or "face".
std::string_view name(DetectionMode mode);

// A fresh gate for this mode. `mouthRadius` is the sensitivity in face widths; a `customDelay`
// below 0.5 s (0 means none) leaves the hold to the speed.
ProximityGate gate(DetectionMode mode, double mouthRadius, std::optional<ReactionSpeed> speed,
                   double customDelay);

}  // namespace morvi
