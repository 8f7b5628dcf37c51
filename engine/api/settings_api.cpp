// Detection settings. Invalid modes and timings are dropped here, before anything reaches the
// engine queue.

#include <cmath>

#include "api/c_barrier.h"
#include "api/c_string.h"
#include "core/native_engine.h"
#include "morvi_native.h"

using morvi::c_barrier;
using morvi::NativeEngine;

namespace {

// 0 means no custom delay; otherwise the hand must stay 0.5 to 5 seconds.
bool acceptable_custom_delay(double seconds) {
    // isfinite rules out NaN and infinities first. For example, 0, 0.5 and 5 pass, while 0.3, 5.5
    // and -1 are refused.
    return std::isfinite(seconds) && (seconds == 0 || (seconds >= 0.5 && seconds <= 5));
}

}  // namespace

extern "C" {

void morvi_native_sensitivity(double radius) {
    c_barrier(__func__, [&] { NativeEngine::shared().sensitivity(radius); });
}

void morvi_native_quality(int32_t detail, int32_t fallback) {
    // Any nonzero integer counts as on for each flag, so 2 and -1 both mean true.
    c_barrier(__func__, [&] { NativeEngine::shared().quality(detail != 0, fallback != 0); });
}

char* morvi_native_detection_settings(void) {
    return c_barrier(__func__, nullptr, [] {
        return morvi::copy_to_c_string(NativeEngine::shared().detectionSettingsJSON());
    });
}

void morvi_native_detection_mode(int32_t mode) {
    c_barrier(__func__, [&] {
        // A raw code that detection_mode_from_raw does not recognise yields nothing, and the call
        // then changes nothing.
        if (auto valid = morvi::detection_mode_from_raw(mode))
            NativeEngine::shared().setDetectionMode(*valid);
    });
}

void morvi_native_reaction_speed(int32_t speed, double customDelay) {
    c_barrier(__func__, [&] {
        auto valid = morvi::reaction_speed_from_raw(speed);
        // Both must pass for anything to happen. A valid speed with a delay of 0.4 is dropped
        // whole, not applied with the delay left out.
        if (!valid || !acceptable_custom_delay(customDelay))
            return;
        NativeEngine::shared().setReactionSpeed(*valid, customDelay);
    });
}

void morvi_native_logging(int32_t enabled) {
    c_barrier(__func__, [&] { NativeEngine::shared().logging(enabled != 0); });
}

}  // extern "C"
