#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "state/monotonic_instant.h"
#include "state/native_state.h"
#include "state/performance.h"

namespace morvi::telemetry {

// What the main page learns about detection at each poll.
struct NativeSnapshot {
    bool enabled = false;  // the user has started detection
    std::int32_t status = 0;
    std::string camera;
    bool hint_active = false;
    std::optional<std::int64_t> snooze_until;  // Unix milliseconds
    Performance performance;
    std::uint64_t frames = 0;        // analysed frames since start
    std::uint64_t inference_ms = 0;  // the last analysis
};

// Reads the state one field after the other, each lock alone, so the picture is not atomic.
// `camera` is the engine's camera name (empty when it gave none).
NativeSnapshot native_snapshot(const NativeState& native, std::string camera, MonotonicInstant now);

// The record's JSON object, keys in their fixed order; "frames" and "inferenceMs" come from the
// counters, which the record does not keep.
nlohmann::ordered_json performance_json(const Performance& performance, std::uint64_t frames,
                                        std::uint64_t inference_ms);

// {"enabled", "status", "camera", "hintActive", "snoozeUntil", "performance"}, in that order.
nlohmann::ordered_json snapshot_json(const NativeSnapshot& snapshot);

}  // namespace morvi::telemetry
