#include "native/performance_events.h"

#include "native/engine_values.h"

namespace morvi::native_bridge {
namespace {

void apply_startup_stage(Performance& performance, double stage, double elapsed_ms) {
    if (elapsed_ms < 0) {
        return;
    }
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
        case 24:
            performance.cpuPercent = a;
            performance.peakRssMb = b;
            break;
        case 25:
            performance.thermal = trunc_i32(a);
            performance.profile = trunc_i32(b);
            break;
        case 26:
            performance.width = trunc_u32(a);
            performance.height = trunc_u32(b);
            break;
        case 27:
            performance.faceMs = a;
            performance.handMs = b;
            break;
        case 28:
            performance.soundEnabled = a > 0;
            performance.soundVolume = b;
            break;
        case 29:
            ++performance.soundRequests;
            break;
        case 30:
            performance.soundStartMs = a;
            ++(b > 0 ? performance.soundStarted : performance.soundFailed);
            break;
        case 31:
            performance.sourceWidth = trunc_u32(a);
            performance.sourceHeight = trunc_u32(b);
            break;
        case 32:
            performance.prepareMs = a;
            break;
        case 33:
            performance.reason = trunc_i32(a);
            performance.phase = trunc_i32(b);
            if (performance.reason >= 1 && performance.reason <= 7) {
                ++performance.reasonCounts[static_cast<std::size_t>(performance.reason)];
            }
            break;
        case 34:
            performance.validPoints = trunc_u32(a);
            performance.fallbackPoints = trunc_u32(b);
            break;
        case 35:
            performance.detectionMode = trunc_i32(a);
            performance.detectionRadius = b;
            break;
        case 36:
            apply_startup_stage(performance, a, b);
            break;
        default:
            break;
    }
}

}  // namespace morvi::native_bridge
