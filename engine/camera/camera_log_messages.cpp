/*
 * Builds the camera log's lines as plain "key=value" text, one function per kind of event, each
 * returning the line without time stamp or line end. Booleans come out as "true" or "false", enum
 * values, codes, counts and pixel formats as decimal integers.
 */
#include "camera/camera_log_messages.h"

#include <algorithm>
#include <cmath>

namespace morvi {

namespace {

// Spelled out so every line shows booleans the same way instead of as 1 or 0.
std::string word(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The status is written as its integer value, not as a name.
std::string startAuthorizationMessage(CameraAuthorization status) {
    return "start authorization=" + std::to_string(static_cast<std::int32_t>(status));
}

std::string selectedMessage(const CameraDevice& camera, CameraFlags flags) {
    return "selected name=" + camera.localizedName +
           " type=" + std::string{deviceTypeIdentifier(camera.deviceType)} +
           " connected=" + word(flags.connected) + " suspended=" + word(flags.suspended) +
           " transport=" + std::to_string(camera.transportType);
}

std::string inputErrorMessage(const CameraError& error) {
    return "input_error code=" + std::to_string(error.code) + " domain=" + error.domain;
}

std::string presetMessage(std::string_view preset, bool detail, bool fallback) {
    return "preset=" + std::string{preset} + " detail=" + word(detail) +
           " fallback=" + word(fallback);
}

// Formats are joined by commas with no spaces: {1, 2} gives "[1,2]", and an empty list gives "[]".
std::string graphMessage(const CaptureGraph& graph) {
    std::string formats = "[";
    for (std::size_t i = 0; i < graph.pixelFormats.size(); ++i) {
        if (i > 0)
            formats += ",";
        formats += std::to_string(graph.pixelFormats[i]);
    }
    formats += "]";
    return "graph inputs=" + std::to_string(graph.inputs) +
           " outputs=" + std::to_string(graph.outputs) +
           " connections=" + std::to_string(graph.connections) + " pixel_formats=" + formats;
}

std::string sessionRunningMessage(bool running) {
    return "session running=" + word(running) + "; interruption_status=unsupported_on_macos";
}

std::string deviceMessage(CameraFlags flags) {
    return "device connected=" + word(flags.connected) + " suspended=" + word(flags.suspended);
}

std::string startupPhaseMessage(std::int32_t phase, double elapsedMs) {
    // Kept inside int64's range; no real startup comes anywhere near it.
    constexpr double kLargest = 9.2e18;
    // Example: 12.9 gives "elapsed_ms=12", -3 or NaN give 0. The cap comes before the cast because
    // converting a double beyond int64's range is undefined.
    const double whole =
        std::isfinite(elapsedMs) && elapsedMs > 0 ? std::trunc(std::min(elapsedMs, kLargest)) : 0;
    return "startup phase=" + std::to_string(phase) +
           " elapsed_ms=" + std::to_string(static_cast<std::int64_t>(whole));
}

// Unlike inputErrorMessage, the domain comes before the code here.
std::string runtimeErrorMessage(const std::optional<CameraError>& error) {
    return "runtime_error domain=" + (error ? error->domain : std::string{"unknown"}) +
           " code=" + std::to_string(error ? error->code : 0);
}

}  // namespace morvi
