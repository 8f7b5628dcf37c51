#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "fw/host.h"
#include "menus/tray.h"
#include "native/engine_link.h"
#include "state/hint_window_state.h"
#include "state/monotonic_instant.h"
#include "state/native_state.h"

namespace morvi::native_bridge {

// Asks the cue controller for one visual cue in the style and intensity, held or for hold_ms;
// answers success or why the cue was refused.
using CueRequest =
    std::function<fw::Status(fw::Host& host, const std::string& style, std::uint8_t intensity,
                             bool held, std::uint64_t hold_ms)>;

// Appends one message to the cue log under the revision (written only while diagnostics are on).
using CueLog =
    std::function<void(fw::Host& host, std::uint64_t revision, const std::string& message)>;

// What the bridge calls outside the engine; an empty function does nothing.
struct BridgeHooks {
    CueRequest request_cue;
    CueLog cue_log;
    std::function<MonotonicInstant()> now = [] { return std::chrono::steady_clock::now(); };
};

// The shell's end of the engine's callbacks: turns engine events into NativeState, tray status
// work and, on the approach flag's rising edge, a visual cue request. Registered as managed state
// by install; the context-free callbacks below reach it through a process-wide cell.
class NativeBridge {
  public:
    NativeBridge(fw::Host& host, NativeState& state, Tray tray, const HintWindowState& hints,
                 EngineLink engine, BridgeHooks hooks);
    // Stops being the callbacks' target. The application's bridge lives until the process ends;
    // only a test's goes earlier.
    ~NativeBridge();
    NativeBridge(const NativeBridge&) = delete;
    NativeBridge& operator=(const NativeBridge&) = delete;

    // An engine event, on the engine queue. Never waits for the UI thread and never calls the
    // engine: tray and cue work is posted. Events 1 to 23 are dropped while detection is not
    // running; 24 to 36 are always taken when both values are finite.
    void receive(std::int32_t code, double a, double b);
    // A cue panel event, on the UI thread: one cue log line.
    void receive_cue(std::int32_t code, double a, double b);
    // Records the engine's approach flag; its rising edge requests one cue on the UI thread.
    void update_hint(bool active);
    // Ends detection and waits for the engine to stop its session; once it returns, no cue is
    // requested until detection starts again, also for an approach the engine reported meanwhile.
    // On the UI thread.
    void stop();

  private:
    void receive_state(std::int32_t state);
    void show_state_step(std::int32_t state, const std::string& german);
    void show_cue_step(MonotonicInstant edge_at);

    fw::Host& host_;
    NativeState& state_;
    Tray tray_;
    const HintWindowState& hints_;
    const EngineLink engine_;
    const BridgeHooks hooks_;
};

// Registers NativeState and the bridge, makes the bridge the callbacks' target unless one is
// already set, then registers both callbacks, which creates the engine with its queues and timers.
// The bridge shows engine states on the tray and asks for cues while the cue controller has them
// switched on. On the UI thread, once.
void install(fw::Host& host, Tray tray, const HintWindowState& hints, const EngineLink& engine,
             BridgeHooks hooks);

// The engine callback, on the engine queue, and the cue callback, on the UI thread. Both do
// nothing until install has set their target.
void receive(std::int32_t code, double a, double b);
void receive_cue(std::int32_t code, double a, double b);

// Ends detection: the tray and the main page learn of it, and the engine's own closing events are
// no longer taken. Needs install. On the UI thread.
void stop(fw::Host& host);

}  // namespace morvi::native_bridge
