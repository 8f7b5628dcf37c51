#pragma once

#include <string_view>

namespace morvi {

// Preference keys of the settings the engine restores at start-up.
inline constexpr std::string_view kDetectionModeKey = "morvi.native.detection-mode.v1";
inline constexpr std::string_view kReactionSpeedKey = "morvi.native.reaction-speed.v1";
inline constexpr std::string_view kDetailKey = "morvi.native.detail.v1";
inline constexpr std::string_view kFallbackKey = "morvi.native.fallback.v1";
inline constexpr std::string_view kSoundKey = "morvi.native.sound.v1";

}  // namespace morvi
