/*
 * Turns engine events into the shared NativeState. receive runs on the engine queue, updates
 * atomic counters and values, and hands tray and cue work to the UI thread through host_.post, so
 * the engine queue never waits on the UI. The engine gets plain function callbacks, which find the
 * bridge through a process-wide atomic pointer; install sets that pointer once, and the destructor
 * clears it only while it still points at the destroying bridge. The approach flag hint_active is
 * exchanged rather than stored, so only a false-to-true edge requests a cue. stop clears the flag
 * both before and after waiting for the engine.
 */
#include "native/native_bridge.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "morvi_native.h"
#include "native/bridge_texts.h"
#include "native/engine_values.h"
#include "native/performance_events.h"
#include "windows/main_window.h"

namespace morvi::native_bridge {
namespace {

// Each counter and value stands on its own, so relaxed ordering only makes each single access
// atomic.
constexpr auto relaxed = std::memory_order_relaxed;

// The bridge the context-free callbacks reach: the first installed one for as long as it lives.
std::atomic<NativeBridge*> callback_target{nullptr};

void count(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, relaxed);
}

// Another writer may raise the maximum between the read and the write; retry until ours is not
// larger or it is in.
void raise_maximum(std::atomic<std::uint64_t>& maximum, std::uint64_t value) {
    std::uint64_t seen = maximum.load(relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop re-checks against the newer
    // maximum. With a maximum of 5, our 8, and another writer's 10 arriving first, seen becomes 10
    // and the loop ends without writing.
    while (seen < value && !maximum.compare_exchange_weak(seen, value, relaxed)) {
    }
}

void record_duration(std::atomic<std::uint64_t>& last, std::atomic<std::uint64_t>& maximum,
                     double milliseconds) {
    // Negative, NaN or infinite durations are dropped and leave both last and maximum unchanged;
    // 12.5 ms is stored as 13.
    if (const std::optional<std::uint64_t> whole = round_u64(milliseconds)) {
        last.store(*whole, relaxed);
        raise_maximum(maximum, *whole);
    }
}

}  // namespace

NativeBridge::NativeBridge(fw::Host& host, NativeState& state, Tray tray,
                           const HintWindowState& hints, EngineLink engine, BridgeHooks hooks)
    : host_(host),
      state_(state),
      tray_(tray),
      hints_(hints),
      engine_(std::move(engine)),
      hooks_(std::move(hooks)) {}

NativeBridge::~NativeBridge() {
    NativeBridge* self = this;
    // A failed exchange leaves the target alone, so destroying a bridge that never became the
    // target keeps the first one reachable.
    callback_target.compare_exchange_strong(self, nullptr);
}

void NativeBridge::receive(std::int32_t code, double a, double b) {
    // Frame and session reports count only while detection runs; telemetry is always current.
    if (code <= MORVI_EVENT_PREVIEW_ENCODE && !state_.running.load(relaxed)) {
        return;
    }
    // Codes above MORVI_EVENT_STARTUP_STAGE return here with no effect. A non-finite value drops
    // the whole telemetry event, so no NaN or infinity reaches the performance record by this
    // path.
    if (code >= MORVI_EVENT_CPU) {
        if (code <= MORVI_EVENT_STARTUP_STAGE && std::isfinite(a) && std::isfinite(b)) {
            state_.performance.with([&](Performance& performance) {
                apply_performance_event(performance, code, a, b);
            });
        }
        return;
    }
    switch (code) {
        case MORVI_EVENT_FRAME:
            count(state_.frames_total);
            // distance_milli gives -1 for a frame without a distance, so such a frame replaces the
            // previous reading; a = 0.1234 is stored as 123.
            state_.distance_milli.store(distance_milli(a), relaxed);
            // Times come from hooks_.now, so tests can supply their own clock.
            state_.last_frame_at.set(hooks_.now());
            break;
        case MORVI_EVENT_APPROACH:
            count(state_.hints_total);
            break;
        case MORVI_EVENT_STATE:
            // trunc_i32 turns a fractional or out-of-range value into a saturated int before
            // receive_state compares it with the state constants.
            receive_state(trunc_i32(a));
            break;
        case MORVI_EVENT_FRAME_ERROR:
            count(state_.errors_total);
            break;
        case MORVI_EVENT_RAW_FRAME:
            count(state_.raw_frames_total);
            state_.last_raw_frame_at.set(hooks_.now());
            break;
        case MORVI_EVENT_VISION_STARTED:
            count(state_.vision_started_total);
            break;
        case MORVI_EVENT_FACE_FINISHED:
            count(state_.face_finished_total);
            break;
        case MORVI_EVENT_HANDS_FINISHED:
            count(state_.hands_finished_total);
            break;
        case MORVI_EVENT_QUEUE_TICK:
            count(state_.queue_ticks_total);
            break;
        case MORVI_EVENT_RESTART:
            count(state_.restarts_total);
            break;
        case MORVI_EVENT_STAGE:
            state_.analysis_stage.store(trunc_i32(a), relaxed);
            break;
        case MORVI_EVENT_CONNECTION_FLAGS:
            state_.connection_flags.store(trunc_i32(a), relaxed);
            break;
        case MORVI_EVENT_DEVICE_SOURCE:
            state_.device_source.store(trunc_i32(a), relaxed);
            break;
        case MORVI_EVENT_INTERRUPTED:
            state_.interrupted.store(trunc_i32(a), relaxed);
            break;
        case MORVI_EVENT_RUNTIME_ERROR:
            state_.runtime_error_code.store(trunc_i32(a), relaxed);
            break;
        case MORVI_EVENT_DEVICE_FLAGS:
            state_.device_flags.store(trunc_i32(a), relaxed);
            break;
        case MORVI_EVENT_DROPPED:
            count(state_.dropped_total);
            break;
        case MORVI_EVENT_DETECTIONS:
            // A positive a counts one face frame and a positive b one hand frame, whatever their
            // size; one event can count both.
            if (a > 0) {
                count(state_.face_frames_total);
            }
            if (b > 0) {
                count(state_.hand_frames_total);
            }
            break;
        case MORVI_EVENT_HINT_ACTIVE:
            update_hint(a > 0);
            break;
        case MORVI_EVENT_TRACKING:
            state_.tracking_uncertain.store(a > 0, relaxed);
            // Here a carries the uncertainty flag and b the issue code, truncated to an int.
            state_.tracking_issue.store(trunc_i32(b), relaxed);
            break;
        case MORVI_EVENT_INFERENCE:
            record_duration(state_.inference_last_ms, state_.inference_max_ms, a);
            break;
        case MORVI_EVENT_PREVIEW_ENCODE:
            record_duration(state_.preview_last_ms, state_.preview_max_ms, a);
            break;
        default:  // 11 is never sent; 0 and negative codes mean nothing
            break;
    }
}

void NativeBridge::receive_state(std::int32_t state) {
    // Any state other than active clears the approach flag, so after a return to active the next
    // approach is again a rising edge that requests a cue.
    if (state != MORVI_STATE_ACTIVE) {
        state_.hint_active.exchange(false);
        state_.tracking_uncertain.store(false, relaxed);
    }
    // A snooze deadline stays visible while the engine is paused or snoozed.
    if (state != MORVI_STATE_PAUSED) {
        state_.snooze_until.set(std::nullopt);
    }
    state_.engine_state.store(state, relaxed);
    // Once running is false, receive drops the engine's later frame and session reports at its
    // first check.
    if (state == MORVI_STATE_STOPPED) {
        state_.running.store(false, relaxed);
    } else if (state == MORVI_STATE_WAITING_FOR_FRAMES) {
        // Waiting for frames clears both frame times, so an old frame time does not stand while
        // new frames are awaited.
        state_.last_frame_at.set(std::nullopt);
        state_.last_raw_frame_at.set(std::nullopt);
    }
    // The German text is built here on the engine queue and carried into the posted task, which
    // only forwards it to the tray.
    host_.post([this, state, text = engine_state_text(state)] { show_state_step(state, text); });
}

void NativeBridge::show_state_step(std::int32_t state, const std::string& german) {
    // Stopped after the event was taken: the stop has already set the tray.
    if (!state_.running.load(relaxed) && state != MORVI_STATE_STOPPED) {
        return;
    }
    tray_.show_engine_state(state, german);
}

void NativeBridge::update_hint(bool active) {
    // exchange returns the old flag, so repeated true reports post only one cue until something
    // resets the flag to false.
    const bool previous = state_.hint_active.exchange(active);
    if (active && !previous) {
        // The edge time is taken on the engine queue, so the dispatch time measured later includes
        // the wait for the UI thread.
        host_.post([this, edge_at = hooks_.now()] { show_cue_step(edge_at); });
    }
}

void NativeBridge::show_cue_step(MonotonicInstant edge_at) {
    // A reset between the edge and now (a state change, pause, snooze, stop) cancels the cue, and
    // so does detection being off, whatever set the flag again.
    if (!state_.running.load(relaxed) || !state_.hint_active.load()) {
        return;
    }
    // With cues switched off or no request hook, neither a cue nor a presentation count happens.
    if (!hints_.cues_enabled.load() || !hooks_.request_cue) {
        return;
    }
    const HintStyle style = state_.hint_style.get();
    // A cue that is not held, lasting 1000 ms.
    if (!hooks_.request_cue(host_, style.style, style.intensity, false, 1000).ok()) {
        return;  // refused; the next edge tries again
    }
    // The time from the edge until the request returned; an edge at 0 ms and a finished request at
    // 7 ms give 7.0.
    const double dispatch_ms =
        std::chrono::duration<double, std::milli>(hooks_.now() - edge_at).count();
    state_.performance.with([dispatch_ms](Performance& performance) {
        ++performance.visualPresentations;
        performance.visualDispatchMs = dispatch_ms;
    });
}

void NativeBridge::receive_cue(std::int32_t code, double a, double b) {
    if (hooks_.cue_log) {
        // The first value becomes the revision and b the logged value; without a cue_log hook the
        // event is dropped.
        hooks_.cue_log(host_, cue_revision(a), cue_log_message(code, b));
    }
}

void NativeBridge::stop() {
    // Clearing the flag first makes a posted show_cue_step that runs later find no approach and
    // return.
    state_.hint_active.exchange(false);
    state_.snooze_until.set(std::nullopt);
    // Marking detection off before stopping the engine makes receive drop the engine's closing
    // frame and session reports.
    state_.running.store(false, relaxed);
    state_.engine_state.store(MORVI_STATE_STOPPED, relaxed);
    if (engine_.stop) {
        engine_.stop();
    }
    // An approach the engine reported after the first step but before detection was marked off
    // set the flag again, and the engine's closing reset was then dropped. With the engine stopped
    // nothing can set it any more.
    state_.hint_active.exchange(false);
    emit_control(host_, "native_stop", false);
    tray_.show_status("Status: bereit");
    // The pause menu item is disabled; a failure to do so is ignored, because the stop has already
    // taken effect.
    fw::ignore_failure(host_.set_menu_item_enabled(kPauseItem, false));
}

void install(fw::Host& host, Tray tray, const HintWindowState& hints, const EngineLink& engine,
             BridgeHooks hooks) {
    // NativeState is registered first, because the bridge keeps a reference to
    // host.state<NativeState>().
    host.manage<NativeState>();
    host.manage<NativeBridge>(host, host.state<NativeState>(), tray, hints, engine,
                              std::move(hooks));
    NativeBridge* unset = nullptr;
    // Only the first installed bridge becomes the target; a later install keeps the earlier one.
    callback_target.compare_exchange_strong(unset, &host.state<NativeBridge>());
    // The target is set before the callbacks are registered, so events the engine sends as soon as
    // it exists already reach the bridge.
    if (engine.register_callback) {
        engine.register_callback(receive);
    }
    if (engine.register_cue_callback) {
        engine.register_cue_callback(receive_cue);
    }
}

void receive(std::int32_t code, double a, double b) {
    // The target is loaded on every call, so events before install, or after the target's bridge
    // is destroyed, are ignored.
    if (NativeBridge* bridge = callback_target.load()) {
        bridge->receive(code, a, b);
    }
}

void receive_cue(std::int32_t code, double a, double b) {
    if (NativeBridge* bridge = callback_target.load()) {
        bridge->receive_cue(code, a, b);
    }
}

void stop(fw::Host& host) {
    // Does nothing when the host holds no bridge.
    if (NativeBridge* bridge = host.try_state<NativeBridge>()) {
        bridge->stop();
    }
}

}  // namespace morvi::native_bridge
