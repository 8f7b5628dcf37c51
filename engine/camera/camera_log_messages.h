#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "camera/camera_backend.h"

namespace morvi {

// The camera log's messages, one function per kind of line.

std::string startAuthorizationMessage(CameraAuthorization status);
// Written when a session is configured for the camera.
std::string selectedMessage(const CameraDevice& camera, CameraFlags flags);
std::string inputErrorMessage(const CameraError& error);
std::string presetMessage(std::string_view preset, bool detail, bool fallback);
inline constexpr std::string_view kMissingVideoConnectionMessage = "missing_video_connection";
std::string graphMessage(const CaptureGraph& graph);
std::string sessionRunningMessage(bool running);
std::string deviceMessage(CameraFlags flags);
// The elapsed time is truncated to whole milliseconds; a negative or non-finite one counts as 0.
std::string startupPhaseMessage(std::int32_t phase, double elapsedMs);
// Without an error object: domain "unknown" and code 0.
std::string runtimeErrorMessage(const std::optional<CameraError>& error);

}  // namespace morvi
