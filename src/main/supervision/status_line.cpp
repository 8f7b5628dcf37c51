/*
 * Picks the German detection status line from the engine's state, the device flags and the frame
 * ages, or none at all. Fresh frames let tracking issues speak first; stale frames fall back to
 * the device's condition.
 */
#include "supervision/status_line.h"

#include <cstdint>

namespace morvi::supervision {
namespace {

constexpr std::int32_t kConnected = 1;
constexpr std::int32_t kSuspended = 2;

// A missing age counts as stale, as does any age above kFreshFrameMs.
bool fresh(std::optional<std::int64_t> age_ms) {
    return age_ms && *age_ms <= telemetry::kFreshFrameMs;
}

}  // namespace

std::optional<std::string> detection_status_line(bool running,
                                                 const telemetry::StatusInputs& inputs) {
    // Only engine states 2 and 9 get a line; any other state, or detection stopped by the user,
    // yields nullopt.
    if (!running || (inputs.engine_state != 2 && inputs.engine_state != 9)) {
        return std::nullopt;
    }
    const std::int32_t flags = inputs.device_flags;
    // Both frame ages must be fresh. Example: raw frames fresh but analysed frames stale, on a
    // connected device, falls through to "wartet auf Auswertung".
    if (fresh(inputs.frame_age_ms) && fresh(inputs.raw_frame_age_ms)) {
        switch (inputs.tracking_issue) {
            case 1:
                return "Erkennung: Gesicht ausrichten";
            case 2:
                return "Erkennung: Handpunkte unsicher";
            case 3:
                return "Erkennung: Analyse wird wiederholt";
            default:
                break;
        }
        // A suspended device outranks the connected bit, here and in the stale branch below.
        if (flags & kSuspended) {
            return "Kamera ruht – Laptop öffnen und warten";
        }
        return (flags & kConnected) ? "Erkennung: aktiv" : "Kamera nicht verbunden";
    }
    if (flags & kSuspended) {
        return "Kamera ruht – Laptop öffnen und warten";
    }
    if (flags & kConnected) {
        return fresh(inputs.raw_frame_age_ms) ? "Erkennung: wartet auf Auswertung"
                                              : "Erkennung: wartet auf Kamerabilder";
    }
    return "Kamera nicht verbunden";
}

}  // namespace morvi::supervision
