#include "decision/detection_mode.h"

#include <algorithm>

namespace morvi {

namespace {

// Distances to the face polygon are far smaller than to the mouth point for the same hand
// position, so face mode scales the sensitivity down.
constexpr double kFaceRadiusDivisor = 7.5;
constexpr double kMinimumCustomDelay = 0.5;
constexpr double kMinimumCustomHold = 0.15;

double hold_for(DetectionMode mode, std::optional<ReactionSpeed> speed) {
    if (!speed)
        return mode == DetectionMode::face ? 0.85 : 2.0;
    switch (*speed) {
        case ReactionSpeed::fast:
            return 0.85;
        case ReactionSpeed::balanced:
            return 2.0;
        case ReactionSpeed::patient:
            return 4.45;
    }
    return 2.0;
}

}  // namespace

std::optional<DetectionMode> detection_mode_from_raw(std::int64_t raw) {
    if (raw == 0)
        return DetectionMode::mouth;
    if (raw == 1)
        return DetectionMode::face;
    return std::nullopt;
}

std::string_view name(DetectionMode mode) {
    return mode == DetectionMode::face ? "face" : "mouth";
}

ProximityGate gate(DetectionMode mode, double mouthRadius, std::optional<ReactionSpeed> speed,
                   double customDelay) {
    // A custom delay is the whole reaction time, candidate phase included. A NaN delay fails the
    // comparison and so falls back to the speed.
    const double hold =
        customDelay >= kMinimumCustomDelay
            ? std::max(customDelay - ProximityGate::candidatePhase, kMinimumCustomHold)
            : hold_for(mode, speed);
    const bool face = mode == DetectionMode::face;
    return ProximityGate(face ? mouthRadius / kFaceRadiusDivisor : mouthRadius, hold, face);
}

}  // namespace morvi
