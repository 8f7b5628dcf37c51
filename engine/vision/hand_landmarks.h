#pragma once

#include <optional>
#include <span>

#include "analysis/detector.h"
#include "vision/rotated_rect.h"

namespace morvi::vision {

// The 21 joints in frame pixels (HandJoint order) as an observation: normalised coordinates,
// origin bottom left. The model gives no per-joint confidence, so a joint gets the hand's
// presence when it lies inside the frame and 0 when the model placed it beyond the edge; a joint
// with non-finite coordinates is left out.
HandObservation hand_observation(std::span<const Vec2> joints, int width, int height,
                                 float presence);

// The crop in which to look for the same hand in the next frame: around the palm and the lower
// finger joints, turned so that the fingers point up. None when the joints are not finite.
std::optional<RotatedRect> tracking_rect(std::span<const Vec2> joints);

}  // namespace morvi::vision
