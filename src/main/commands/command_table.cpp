/*
 * Registers every command the pages can call on the host. add wraps each body in a handler that
 * parses the call's argument text, reads the listed keys as the listed types in order, and answers
 * with the argument error's text before the body runs if any read fails. Bodies reach their work
 * through the shared native, shell and diagnostics bodies captured at install, or through the
 * host's state looked up on each call. Most commands run on the UI thread; the two capture
 * commands run on a worker.
 */
#include "commands/command_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "commands/command_arguments.h"
#include "cue/cue_commands.h"
#include "cue/cue_controller.h"
#include "menus/interface_language.h"
#include "menus/tray.h"
#include "moment/system_language.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/menu_memory.h"
#include "state/native_state.h"

namespace morvi::commands {
namespace {

using Result = fw::CommandResult;
using Call = fw::CommandCall;

// Where a command's handler runs: registered with register_command or with register_async_command.
enum class Runs { on_ui_thread, on_worker };

// One key name per argument type, so a mismatch between key and type counts fails to compile.
template <class... T>
using Keys = std::array<const char*, sizeof...(T)>;

// The index sequence pairs each type with its key by position, so keys[I] is read as the I-th
// type.
template <class... T, std::size_t... I>
std::tuple<T...> read_in_order(const CommandArguments& arguments, const Keys<T...>& keys,
                               std::index_sequence<I...>) {
    // A braced list is evaluated left to right: the keys are read in the order listed.
    return std::tuple<T...>{arguments.read<T>(keys[I])...};
}

// Registers a command whose arguments have the types T at the keys; the body gets the call and
// the values, read completely before it runs.
template <class... T, class Body>
void add(fw::Host& host, Runs runs, const char* name, Keys<T...> keys, Body body) {
    // The handler holds the name, keys and body by value, so it outlives the add call.
    fw::CommandHandler handler = [name, keys, body = std::move(body)](const Call& call) -> Result {
        // Kept in an optional so the tuple is built only when every read succeeds.
        std::optional<std::tuple<T...>> values;
        try {
            // A new CommandArguments parses call.args on every call; a non-object text or any bad
            // key throws ArgumentError here.
            values.emplace(read_in_order<T...>(CommandArguments(name, call.args), keys,
                                               std::index_sequence_for<T...>{}));
        } catch (const ArgumentError& rejected) {
            // The failure goes back to the page as an error result and the body never runs.
            return Result::error(rejected.what());
        }
        // The values are passed as lvalues of the stored tuple, so a body taking std::string& may
        // move from them.
        return std::apply([&](auto&... value) { return body(call, value...); }, *values);
    };
    const bool added = runs == Runs::on_worker
                           ? host.register_async_command(name, std::move(handler))
                           : host.register_command(name, std::move(handler));
    // Registration that returns false is treated as a programming error and aborts the install by
    // throwing.
    if (!added) {
        throw std::logic_error(std::string("command registered twice: ") + name);
    }
}

// The short form registers on the UI thread.
template <class... T, class Body>
void add(fw::Host& host, const char* name, Keys<T...> keys, Body body) {
    add<T...>(host, Runs::on_ui_thread, name, keys, std::move(body));
}

// The installed tray, for the commands that change it.
Tray tray(fw::Host& host) {
    // A Tray built per call from the locale, the menu memory and the alpha UI state held by the
    // host.
    return Tray(host, host.state<AppLocale>(), host.state<MenuMemory>(),
                host.state<AlphaUiState>());
}

// The cue controller is looked up in the host's state on every call.
cue::CueController& cues(fw::Host& host) {
    return host.state<cue::CueController>();
}

// Bundles the three style arguments in the cue controller's form; an absent animation stays empty.
cue::CueArguments cue_arguments(std::string style, std::uint8_t intensity,
                                std::optional<BlurAnimation> animation) {
    return cue::CueArguments{std::move(style), intensity, animation};
}

void add_engine_commands(fw::Host& host, const CommandBodies& bodies) {
    // Shared pointers copied into each lambda keep the bodies alive for as long as the commands
    // are registered.
    const auto native = bodies.native;
    const auto shell = bodies.shell;
    add<std::string, std::uint8_t>(
        host, "native_start", {"style", "intensity"},
        [native](const Call&, const std::string& style, std::uint8_t intensity) {
            return native->native_start(style, intensity);
        });
    add<std::string>(host, "native_control", {"action"},
                     [native](const Call&, const std::string& action) {
                         return native->native_control(action);
                     });
    add(host, "native_info", Keys<>{}, [native](const Call&) { return native->native_info(); });
    // The keys match the types by position: enabled and preview are booleans, preset a signed
    // 32-bit integer, volume any number.
    add<bool, std::int32_t, double, bool>(
        host, "native_sound", {"enabled", "preset", "volume", "preview"},
        [native](const Call&, bool enabled, std::int32_t preset, double volume, bool preview) {
            return native->native_sound(enabled, preset, volume, preview);
        });
    add<bool, bool>(host, "native_quality", {"detail", "fallback"},
                    [shell](const Call&, bool detail, bool fallback) {
                        return shell->native_quality(detail, fallback);
                    });
    // The calling window is passed on, so the preview targets the window that asked.
    add<bool>(host, "native_preview", {"enabled"}, [native](const Call& call, bool enabled) {
        return native->native_preview(enabled, call.window);
    });
    add(host, "native_snapshot", Keys<>{},
        [native](const Call&) { return native->native_snapshot(); });
    add(host, "native_review", Keys<>{}, [shell](const Call&) { return shell->native_review(); });
    add<std::string>(host, "native_detection_mode", {"mode"},
                     [native](const Call&, const std::string& mode) {
                         return native->native_detection_mode(mode);
                     });
    add(host, "native_detection_settings", Keys<>{},
        [shell](const Call&) { return shell->native_detection_settings(); });
    add(host, "native_sound_settings", Keys<>{},
        [shell](const Call&) { return shell->native_sound_settings(); });
    // Speed must be an integer in signed 32-bit range, while customDelay takes any number.
    add<std::int32_t, double>(host, "native_reaction_speed", {"speed", "customDelay"},
                              [native](const Call&, std::int32_t speed, double custom_delay) {
                                  return native->native_reaction_speed(speed, custom_delay);
                              });
    add(host, "native_camera_authorization", Keys<>{},
        [shell](const Call&) { return shell->native_camera_authorization(); });
    add(host, "native_camera_present", Keys<>{},
        [shell](const Call&) { return shell->native_camera_present(); });
    add(host, "native_open_camera_settings", Keys<>{},
        [shell](const Call&) { return shell->native_open_camera_settings(); });
    // The engine answers these two by way of the UI thread, so they must not wait on it.
    add(host, Runs::on_worker, "native_capture_allowed", Keys<>{},
        [shell](const Call&) { return shell->native_capture_allowed(); });
    // Also runs on a worker, for the same reason as the command above.
    add<bool>(
        host, Runs::on_worker, "native_capture_set_allowed", {"allowed"},
        [shell](const Call&, bool allowed) { return shell->native_capture_set_allowed(allowed); });
}

// Cue commands hold only the host and fetch the controller on each call.
void add_cue_commands(fw::Host& host) {
    add<bool>(host, "alpha_hint_enabled", {"enabled"}, [&host](const Call&, bool enabled) {
        return cue::alpha_hint_enabled(cues(host), enabled);
    });
    add<bool>(host, "alpha_hint_renderer", {"native"}, [&host](const Call&, bool native) {
        return cue::alpha_hint_renderer(cues(host), native);
    });
    // The animation may be absent or null; when present it must be a blur animation with no key
    // given twice.
    add<std::string, std::uint8_t, std::optional<BlurAnimation>>(
        host, "alpha_hint_style", {"style", "intensity", "animation"},
        [&host](const Call&, std::string& style, std::uint8_t intensity,
                std::optional<BlurAnimation> animation) {
            // The callback stores the style and intensity applied by the controller into the
            // native state.
            return cue::alpha_hint_style(
                cues(host), cue_arguments(std::move(style), intensity, animation),
                [&host](const std::string& hint_style, std::uint8_t hint_intensity) {
                    set_hint(host.state<NativeState>(), hint_style, hint_intensity);
                });
        });
    add<std::string, std::uint8_t, std::optional<BlurAnimation>>(
        host, "show_visual_hint", {"style", "intensity", "animation"},
        [&host](const Call&, std::string& style, std::uint8_t intensity,
                std::optional<BlurAnimation> animation) {
            return cue::show_visual_hint(cues(host),
                                         cue_arguments(std::move(style), intensity, animation));
        });
    // A missing or null reducedMotion counts as false.
    add<std::uint64_t, std::optional<bool>>(
        host, "ready_visual_hint", {"revision", "reducedMotion"},
        [&host](const Call&, std::uint64_t revision, std::optional<bool> reduced_motion) {
            return cue::ready_visual_hint(cues(host), revision, reduced_motion.value_or(false));
        });
    add<std::uint64_t, std::optional<bool>>(
        host, "complete_visual_hint", {"revision", "reducedMotion"},
        [&host](const Call&, std::uint64_t revision, std::optional<bool> reduced_motion) {
            return cue::complete_visual_hint(cues(host), revision, reduced_motion.value_or(false));
        });
    add<std::uint64_t, std::string>(
        host, "trace_visual_hint", {"revision", "stage"},
        [&host](const Call&, std::uint64_t revision, const std::string& stage) {
            return cue::trace_visual_hint(cues(host), revision, stage);
        });
}

// Page state commands: spike logging, the alpha status shown in the tray and the diagnostics
// commands.
void add_page_state_commands(fw::Host& host, const CommandBodies& bodies) {
    const auto shell = bodies.shell;
    const auto diagnostics = bodies.diagnostics;
    add(host, "spike_tick", Keys<>{}, [shell](const Call&) { return shell->spike_tick(); });
    add<std::string, bool>(host, "spike_state", {"visibility", "hasFocus"},
                           [shell](const Call&, const std::string& visibility, bool has_focus) {
                               return shell->spike_state(visibility, has_focus);
                           });
    add(host, "spike_log_path", Keys<>{}, [shell](const Call&) { return shell->spike_log_path(); });
    // snoozeUntil may be absent or null; the Unix clock's current milliseconds are read at each
    // call and passed alongside it.
    add<bool, bool, std::optional<std::int64_t>>(
        host, "alpha_status", {"running", "paused", "snoozeUntil"},
        [&host, unix_ms = bodies.clock.unix_ms](const Call&, bool running, bool paused,
                                                std::optional<std::int64_t> snooze_until) {
            return tray(host).alpha_status(host.state<NativeState>(), running, paused, snooze_until,
                                           unix_ms());
        });
    // These go through the diagnostics body copied from bodies at install.
    add<bool>(host, "alpha_logging", {"enabled"}, [diagnostics](const Call&, bool enabled) {
        return diagnostics->alpha_logging(enabled);
    });
    // The sample may be a 20-key object or a 20-value array.
    add<DiagnosticSample>(host, "alpha_diagnostic", {"sample"},
                          [diagnostics](const Call&, const DiagnosticSample& sample) {
                              return diagnostics->alpha_diagnostic(sample);
                          });
}

void add_language_and_window_commands(fw::Host& host, const CommandBodies& bodies) {
    const auto shell = bodies.shell;
    // The locale file path is asked for at each call.
    add<std::string, bool>(host, "set_app_locale", {"locale", "explicit"},
                           [&host, environment = bodies.environment, file = bodies.locale_file](
                               const Call&, const std::string& locale, bool is_explicit) {
                               Tray menus = tray(host);
                               return set_app_locale(host, host.state<AppLocale>(), menus,
                                                     environment, file(), locale, is_explicit);
                           });
    // Runs the callback and answers null; the command takes no arguments.
    add(host, "page_stored_again", Keys<>{}, [stored = bodies.page_stored_again](const Call&) {
        stored();
        return Result::null();
    });
    add(host, "system_language", Keys<>{},
        [environment = bodies.environment](const Call&) { return system_language(environment); });
    add(host, "open_diagnostics", Keys<>{},
        [shell](const Call&) { return shell->open_diagnostics(); });
    add(host, "reveal_main", Keys<>{}, [shell](const Call&) { return shell->reveal_main(); });
    add(host, "close_app", Keys<>{}, [shell](const Call&) { return shell->close_app(); });
    // The calling window is passed on to the shell.
    add(host, "background_app", Keys<>{},
        [shell](const Call& call) { return shell->background_app(call.window); });
}

}  // namespace

// Installs the four groups in order; a name registered twice throws std::logic_error and stops the
// install at that name.
void install_commands(fw::Host& host, CommandBodies bodies) {
    add_engine_commands(host, bodies);
    add_cue_commands(host);
    add_page_state_commands(host, bodies);
    add_language_and_window_commands(host, bodies);
}

}  // namespace morvi::commands
