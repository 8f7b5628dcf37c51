#pragma once

#include <cstdint>
#include <optional>

#include "state/monotonic_instant.h"
#include "state/native_state.h"

namespace morvi::telemetry {

// Status numbers the shell adds to the engine's states, for the main page only.
inline constexpr std::int32_t kAlignFace = 12;
inline constexpr std::int32_t kHandPointsUncertain = 13;
inline constexpr std::int32_t kAnalysisRetrying = 14;

// Camera and analysed frames older than this (whole milliseconds) no longer count as arriving.
inline constexpr std::int64_t kFreshFrameMs = 3000;

// What the detection status is worked out from. Frame ages are whole milliseconds, absent when no
// such frame has arrived.
struct StatusInputs {
    std::int32_t engine_state = 0;
    std::int32_t device_flags = 0;
    std::optional<std::int64_t> raw_frame_age_ms;
    std::optional<std::int64_t> frame_age_ms;
    std::int32_t tracking_issue = 0;
};

// Whole milliseconds from the instant to now (the fraction truncated); absent without an instant.
std::optional<std::int64_t> age_ms(std::optional<MonotonicInstant> at, MonotonicInstant now);

// Reads the inputs from the state, one field after the other.
StatusInputs read_status_inputs(const NativeState& native, MonotonicInstant now);

// The engine's state refined by the camera: an active or waiting engine becomes 5 while the
// camera is not connected or is suspended, else 9 while camera or analysed frames are missing or
// stale. Every other state passes unchanged.
std::int32_t camera_status(const StatusInputs& inputs);

// The status the main page sees: camera_status, and an active engine further refined by the
// tracking issue (12, 13, 14).
std::int32_t native_status(const StatusInputs& inputs);

}  // namespace morvi::telemetry
