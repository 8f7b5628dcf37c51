/*
 * Works out the detection status number. read_status_inputs samples NativeState at one instant;
 * camera_status downgrades an active or waiting engine for camera trouble, and native_status adds
 * the tracking refinements on top.
 */
#include "telemetry/native_status.h"

namespace morvi::telemetry {
namespace {

bool stale(std::optional<std::int64_t> age) {
    // An age of exactly 3000 ms still counts as fresh; 3001 ms or no frame at all is stale.
    return !age || *age > kFreshFrameMs;
}

}  // namespace

std::optional<std::int64_t> age_ms(std::optional<MonotonicInstant> at, MonotonicInstant now) {
    if (!at) {
        return std::nullopt;
    }
    // duration_cast truncates, e.g. 2999.9 ms gives 2999; an instant after now gives a negative
    // age.
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - *at).count();
}

StatusInputs read_status_inputs(const NativeState& native, MonotonicInstant now) {
    constexpr auto relaxed = std::memory_order_relaxed;
    StatusInputs inputs;
    inputs.engine_state = native.engine_state.load(relaxed);
    inputs.device_flags = native.device_flags.load(relaxed);
    inputs.raw_frame_age_ms = age_ms(native.last_raw_frame_at.get(), now);
    inputs.frame_age_ms = age_ms(native.last_frame_at.get(), now);
    inputs.tracking_issue = native.tracking_issue.load(relaxed);
    return inputs;
}

std::int32_t camera_status(const StatusInputs& inputs) {
    const std::int32_t state = inputs.engine_state;
    if (state != 2 && state != 9) {
        return state;
    }
    // Connected and not suspended.
    if ((inputs.device_flags & 3) != 1) {
        return 5;
    }
    if (stale(inputs.raw_frame_age_ms) || stale(inputs.frame_age_ms)) {
        return 9;
    }
    return state;
}

std::int32_t native_status(const StatusInputs& inputs) {
    const std::int32_t status = camera_status(inputs);
    if (status != 2) {
        return status;
    }
    switch (inputs.tracking_issue) {
        case 3:
            return kAnalysisRetrying;
        case 1:
            return kAlignFace;
        case 2:
            return kHandPointsUncertain;
        default:
            return status;
    }
}

}  // namespace morvi::telemetry
