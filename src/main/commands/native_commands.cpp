/*
 * Carries out the detection actions shared by the page and the tray, and the page's engine
 * commands, as engine calls and updates of the host's NativeState. handle_menu is the one path for
 * the nine action ids. native_control wraps it and tells an unknown id from a known one refused
 * while detection is off. The other commands check their arguments before calling the engine and
 * answer null, an error text, or JSON built from NativeState, the camera name and the clock.
 */
#include "commands/native_commands.h"

#include <array>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/answers.h"
#include "cue/cue_style.h"
#include "telemetry/native_snapshot.h"
#include "telemetry/native_status.h"
#include "windows/main_window.h"

namespace morvi::commands {
namespace {

// Milliseconds per minute, for turning a snooze length into a snooze_until time.
constexpr std::int64_t kMinuteMs = 60'000;

struct Snooze {
    const char* action;
    std::int64_t minutes;
};
constexpr std::array<Snooze, 3> kSnoozes{{{"snooze_15", 15}, {"snooze_30", 30}, {"snooze_60", 60}}};

struct Sensitivity {
    const char* action;
    double radius;  // the mouth radius in face widths; 0.3 is the engine's default
};
constexpr std::array<Sensitivity, 3> kSensitivities{
    {{"native_less", 0.2}, {"native_medium", 0.3}, {"native_more", 0.4}}};

constexpr char kStopAction[] = "native_stop";

// True for the nine ids handle_menu knows: start, pause, native_stop, the three snoozes and the
// three sensitivities.
bool is_action(const std::string& action) {
    if (action == "start" || action == "pause" || action == kStopAction) {
        return true;
    }
    for (const Snooze& snooze : kSnoozes) {
        if (action == snooze.action) {
            return true;
        }
    }
    for (const Sensitivity& sensitivity : kSensitivities) {
        if (action == sensitivity.action) {
            return true;
        }
    }
    return false;
}

}  // namespace

void set_hint(NativeState& native, const std::string& style, std::uint8_t intensity) {
    native.hint_style.set(HintStyle{style, cue::clamp_cue_intensity(intensity)});
}

NativeCommands::NativeCommands(fw::Host& host, EngineCalls& engine, CommandClock clock,
                               std::function<void()> stop_detection)
    : host_(host),
      engine_(engine),
      clock_(std::move(clock)),
      stop_detection_(std::move(stop_detection)) {}

// Sensitivity and stop are checked first, so they work whether or not detection is running.
bool NativeCommands::handle_menu(const std::string& action) {
    NativeState& state = native();
    for (const Sensitivity& sensitivity : kSensitivities) {
        if (action == sensitivity.action) {
            engine_.sensitivity(sensitivity.radius);
            return true;
        }
    }
    if (action == kStopAction) {
        stop_detection_();
        return true;
    }
    // Only start, pause and snooze remain past this point. So false here means an unknown id or
    // detection off, and native_control relies on that to pick its error text.
    if (!is_action(action) || !state.running.load()) {
        return false;
    }
    if (action == "start") {
        state.snooze_until.set(std::nullopt);
        engine_.start();
        return true;
    }
    if (action == "pause") {
        // Both branches clear the active hint and the snooze end first, so a resume from snooze
        // leaves no snooze time behind.
        state.hint_active.exchange(false);
        state.snooze_until.set(std::nullopt);
        if (state.engine_state.load(std::memory_order_relaxed) == 3) {
            engine_.start();  // paused or snoozed: resume
        } else {
            engine_.pause();
        }
        return true;
    }
    for (const Snooze& snooze : kSnoozes) {
        if (action == snooze.action) {
            state.hint_active.exchange(false);
            // The wall-clock end is stored in Unix milliseconds, while the engine gets the length
            // in seconds. For example, snooze_30 at unix_ms 1,000,000 stores 2,800,000 and asks
            // for 1800 seconds.
            state.snooze_until.set(clock_.unix_ms() + snooze.minutes * kMinuteMs);
            engine_.snooze(static_cast<double>(snooze.minutes * 60));
            return true;
        }
    }
    return false;
}

fw::CommandResult NativeCommands::native_start(const std::string& style, std::uint8_t intensity) {
    NativeState& state = native();
    // Clears any hint and snooze end and stores the cue style before running is set; only then is
    // the engine asked to choose a camera.
    state.hint_active.exchange(false);
    state.snooze_until.set(std::nullopt);
    set_hint(state, style, intensity);
    state.running.store(true, std::memory_order_relaxed);
    engine_.choose_camera();
    return fw::CommandResult::null();
}

fw::CommandResult NativeCommands::native_control(const std::string& action) {
    if (!is_action(action)) {
        // Unknown ids are answered here, before handle_menu, so they get a different text from
        // known actions refused while detection is off.
        return fw::CommandResult::error("Unbekannte Aktion");
    }
    if (!handle_menu(action)) {
        return fw::CommandResult::error("Bitte zuerst eine Kamera starten");
    }
    return fw::CommandResult::null();
}

fw::CommandResult NativeCommands::native_info() {
    const NativeState& state = native();
    const std::string camera = engine_.camera_name();
    const std::int32_t status =
        telemetry::camera_status(telemetry::read_status_inputs(state, clock_.monotonic()));
    // A three-element array in this order: running, status code, camera name.
    return json_answer(nlohmann::ordered_json::array(
        {state.running.load(std::memory_order_relaxed), status, camera}));
}

fw::CommandResult NativeCommands::native_snapshot() {
    return json_answer(telemetry::snapshot_json(
        telemetry::native_snapshot(native(), engine_.camera_name(), clock_.monotonic())));
}

fw::CommandResult NativeCommands::native_sound(bool enabled, std::int32_t preset, double volume,
                                               bool preview) {
    // Preset must lie in 0 to 4 and volume in 0 to 1, and isfinite also rejects NaN. For example,
    // volume 1.5 or preset 5 is refused without an engine call.
    const bool valid =
        std::isfinite(volume) && preset >= 0 && preset <= 4 && volume >= 0 && volume <= 1;
    if (!valid) {
        return fw::CommandResult::error("Ungültige Klangeinstellung");
    }
    engine_.sound(enabled, preset, volume, preview);
    return fw::CommandResult::null();
}

fw::CommandResult NativeCommands::native_preview(bool enabled, const std::string& window) {
    const NativeState& state = native();
    const std::int32_t engine_state = state.engine_state.load(std::memory_order_relaxed);
    // The engine is asked in every case. wanted is false unless detection runs, the engine state
    // is 2 or 9, preview is enabled, and the caller is the main window shown on screen.
    const bool wanted = state.running.load(std::memory_order_relaxed) &&
                        (engine_state == 2 || engine_state == 9) && enabled &&
                        window == kMainWindow && window_shows(window);
    return text_answer(engine_.preview(wanted).value_or("{}"));
}

bool NativeCommands::window_shows(const std::string& window) {
    // Only a window the host reports both visible and not minimised counts as shown.
    return host_.window_visible(window) == true && host_.window_minimized(window) == false;
}

fw::CommandResult NativeCommands::native_detection_mode(const std::string& mode) {
    if (mode == "face") {
        engine_.detection_mode(1);
    } else if (mode == "mouth") {
        engine_.detection_mode(0);
    } else {
        return fw::CommandResult::error("Invalid detection mode");
    }
    return fw::CommandResult::null();
}

fw::CommandResult NativeCommands::native_reaction_speed(std::int32_t speed, double custom_delay) {
    // custom_delay is either 0 or between 0.5 and 5, and speed lies in 0 to 2. For example, (1, 0)
    // and (2, 3.5) pass, while (1, 0.3) and (3, 0) are refused.
    const bool valid = std::isfinite(custom_delay) && speed >= 0 && speed <= 2 &&
                       (custom_delay == 0 || (custom_delay >= 0.5 && custom_delay <= 5));
    if (!valid) {
        return fw::CommandResult::error("Invalid reaction timing");
    }
    engine_.reaction_speed(speed, custom_delay);
    return fw::CommandResult::null();
}

}  // namespace morvi::commands
