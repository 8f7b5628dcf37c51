/*
 * Writes engine telemetry into the Performance record. Most codes store their two values in fixed
 * fields, truncating with the saturating helpers where an integer is kept; some only raise
 * counters. Startup stages share one code and get their own helper, where stage 1 clears the
 * previous session's times before stages 2 to 4 fill them in again.
 */
#include "native/performance_events.h"

#include "morvi_native.h"
#include "native/engine_values.h"

namespace morvi::native_bridge {
namespace {

void apply_startup_stage(Performance& performance, double stage, double elapsed_ms) {
    // A negative elapsed time drops the whole event, so the stored stage does not change either.
    if (elapsed_ms < 0) {
        return;
    }
    // The stage is stored before the switch, so stages outside 1 to 4 are still recorded but set
    // no time; stage 3 with 850 ms sets firstFrameMs to 850.
    performance.startupStage = trunc_i32(stage);
    switch (performance.startupStage) {
        case 1:  // a new session start: the times of the previous one no longer apply
            performance.sessionStartMs.reset();
            performance.firstFrameMs.reset();
            performance.firstAnalysisMs.reset();
            break;
        case 2:
            performance.sessionStartMs = elapsed_ms;
            break;
        case 3:
            performance.firstFrameMs = elapsed_ms;
            break;
        case 4:
            performance.firstAnalysisMs = elapsed_ms;
            break;
        default:
            break;
    }
}

}  // namespace

void apply_performance_event(Performance& performance, std::int32_t code, double a, double b) {
    switch (code) {
        case MORVI_EVENT_CPU:
            performance.cpuPercent = a;
            performance.peakRssMb = b;
            break;
        case MORVI_EVENT_THERMAL:
            performance.thermal = trunc_i32(a);
            performance.profile = trunc_i32(b);
            break;
        case MORVI_EVENT_ANALYSIS_SIZE:
            performance.width = trunc_u32(a);
            performance.height = trunc_u32(b);
            break;
        case MORVI_EVENT_REQUEST_TIMES:
            performance.faceMs = a;
            performance.handMs = b;
            break;
        case MORVI_EVENT_SOUND:
            performance.soundEnabled = a > 0;
            performance.soundVolume = b;
            break;
        case MORVI_EVENT_SOUND_REQUEST:
            ++performance.soundRequests;
            break;
        case MORVI_EVENT_SOUND_START:
            performance.soundStartMs = a;
            // soundStartMs is taken either way; a positive b counts a start and anything else a
            // failure.
            ++(b > 0 ? performance.soundStarted : performance.soundFailed);
            break;
        case MORVI_EVENT_SOURCE_SIZE:
            performance.sourceWidth = trunc_u32(a);
            performance.sourceHeight = trunc_u32(b);
            break;
        case MORVI_EVENT_PREPARE:
            performance.prepareMs = a;
            break;
        case MORVI_EVENT_REASON:
            performance.reason = trunc_i32(a);
            performance.phase = trunc_i32(b);
            // Indexing by the reason itself needs at least eight slots; this code never counts
            // slot 0.
            if (performance.reason >= 1 && performance.reason <= 7) {
                ++performance.reasonCounts[static_cast<std::size_t>(performance.reason)];
            }
            break;
        case MORVI_EVENT_FINGERS:
            performance.validPoints = trunc_u32(a);
            performance.fallbackPoints = trunc_u32(b);
            break;
        case MORVI_EVENT_DETECTION_CONFIG:
            performance.detectionMode = trunc_i32(a);
            performance.detectionRadius = b;
            break;
        case MORVI_EVENT_STARTUP_STAGE:
            // a is the stage and b the elapsed milliseconds.
            apply_startup_stage(performance, a, b);
            break;
        default:
            break;
    }
}

}  // namespace morvi::native_bridge
