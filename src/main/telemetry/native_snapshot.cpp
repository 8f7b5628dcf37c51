/*
 * Gathers the engine's detection state for the main page and turns it into ordered JSON.
 * native_snapshot copies fields out of NativeState, taking its status from native_status over
 * inputs read at the given instant. snapshot_json then nests performance_json, which splices the
 * frame and inference counters into the performance object. Optional values become JSON null
 * rather than being left out, so the page sees every key.
 */
#include "telemetry/native_snapshot.h"

#include <utility>

#include "telemetry/native_status.h"

namespace morvi::telemetry {
namespace {

// Works for any T nlohmann can convert; an unset snooze end, for example, is written as
// "snoozeUntil": null.
template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

NativeSnapshot native_snapshot(const NativeState& native, std::string camera,
                               MonotonicInstant now) {
    // Relaxed loads order nothing between these fields, so frames and inference_ms need not come
    // from the same analysis.
    constexpr auto relaxed = std::memory_order_relaxed;
    NativeSnapshot snapshot;
    snapshot.enabled = native.running.load(relaxed);
    // The status is the refined one, with the shell's 12, 13 and 14, not the raw engine state.
    snapshot.status = native_status(read_status_inputs(native, now));
    snapshot.camera = std::move(camera);
    snapshot.snooze_until = native.snooze_until.get();
    snapshot.performance = native.performance.get();
    snapshot.frames = native.frames_total.load(relaxed);
    snapshot.inference_ms = native.inference_last_ms.load(relaxed);
    snapshot.hint_active = native.hint_active.load();
    return snapshot;
}

nlohmann::ordered_json performance_json(const Performance& performance, std::uint64_t frames,
                                        std::uint64_t inference_ms) {
    const Performance& p = performance;
    // Keys copy the record's field names, with frames and inferenceMs placed after
    // detectionRadius; reasonCounts goes in whole rather than split into columns as in the CSV,
    // and absent startup times become null.
    return nlohmann::ordered_json{
        {"cpuPercent", p.cpuPercent},
        {"peakRssMb", p.peakRssMb},
        {"thermal", p.thermal},
        {"profile", p.profile},
        {"width", p.width},
        {"height", p.height},
        {"faceMs", p.faceMs},
        {"handMs", p.handMs},
        {"soundRequests", p.soundRequests},
        {"soundStarted", p.soundStarted},
        {"soundFailed", p.soundFailed},
        {"soundStartMs", p.soundStartMs},
        {"visualPresentations", p.visualPresentations},
        {"visualDispatchMs", p.visualDispatchMs},
        {"sourceWidth", p.sourceWidth},
        {"sourceHeight", p.sourceHeight},
        {"prepareMs", p.prepareMs},
        {"reason", p.reason},
        {"phase", p.phase},
        {"validPoints", p.validPoints},
        {"fallbackPoints", p.fallbackPoints},
        {"reasonCounts", p.reasonCounts},
        {"detectionMode", p.detectionMode},
        {"detectionRadius", p.detectionRadius},
        {"frames", frames},
        {"inferenceMs", inference_ms},
        {"soundEnabled", p.soundEnabled},
        {"soundVolume", p.soundVolume},
        {"startupStage", p.startupStage},
        {"sessionStartMs", or_null(p.sessionStartMs)},
        {"firstFrameMs", or_null(p.firstFrameMs)},
        {"firstAnalysisMs", or_null(p.firstAnalysisMs)},
    };
}

nlohmann::ordered_json snapshot_json(const NativeSnapshot& snapshot) {
    // ordered_json keeps insertion order, which is what fixes the key order of the object.
    return nlohmann::ordered_json{
        {"enabled", snapshot.enabled},
        {"status", snapshot.status},
        {"camera", snapshot.camera},
        {"hintActive", snapshot.hint_active},
        {"snoozeUntil", or_null(snapshot.snooze_until)},
        {"performance",
         performance_json(snapshot.performance, snapshot.frames, snapshot.inference_ms)},
    };
}

}  // namespace morvi::telemetry
