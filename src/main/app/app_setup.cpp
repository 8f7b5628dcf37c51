/*
 * Builds the running shell on the host in a fixed order: the tray, the cue controller, the native
 * bridge, the hint overlay, the main window's hooks and, when the platform asks for it, a
 * supervisor. A failure to install the tray returns before anything after it exists. A failure to
 * build the overlay returns after the bridge is already installed. The cue controller comes before
 * the bridge because the fallback cue-log hook finds it on the host. The supervisor gets its own
 * copy of the Tray and callbacks that ask the host about the main window.
 */
#include "app/app_setup.h"

#include <chrono>
#include <utility>

#include "cue/cue_controller.h"
#include "cue/cue_setup.h"
#include "diagnostics/build_id.h"
#include "diagnostics/cue_log_file.h"
#include "menus/tray_icon.h"
#include "moment/moment.h"
#include "native/native_bridge.h"
#include "state/diagnostic_state.h"
#include "windows/hint_overlay.h"
#include "windows/main_window.h"

namespace morvi {
namespace {

// The engine's cue panel reports through the bridge; its lines join the cue controller's in the
// one cue log.
void log_through_cue_controller(fw::Host& host, std::uint64_t revision,
                                const std::string& message) {
    // try_state is used so that a line is simply dropped while no cue controller is registered on
    // the host.
    if (cue::CueController* cues = host.try_state<cue::CueController>()) {
        cues->hint_log(revision, message);
    }
}

// The host is captured by reference and the tray by value. The status lambda is mutable so that it
// can call members on its own copy of the tray.
supervision::Supervisor make_supervisor(fw::Host& host, const ShellRecords& records, Tray tray) {
    supervision::SupervisionHooks hooks{
        [tray](const std::string& german) mutable { tray.show_status(german); },
        [&host] { return host.window_visible("main"); },
        [&host] { return host.window_minimized("main"); },
        [] { return std::chrono::steady_clock::now(); },
        diagnostics::local_now,
    };
    return supervision::Supervisor(
        supervision::SupervisedRecords{records.spike, host.state<AlphaUiState>(),
                                       host.state<NativeState>(), host.state<DiagnosticState>()},
        std::move(hooks),
        diagnostics::BuildColumns{diagnostics::app_version(), diagnostics::build_sha()});
}

}  // namespace

fw::Status app_setup(fw::Host& host, const ShellRecords& records, const ShellPlatform& platform) {
    // An empty theme_is_dark counts as a light theme. A dark theme picks the light tray icon;
    // otherwise the template icon is used.
    const bool dark = platform.theme_is_dark && platform.theme_is_dark();
    const fw::Image icon = dark ? tray_light_icon() : tray_template_icon();
    if (const fw::Status tray =
            install_tray(host, records.locale, records.memory, icon, platform.handle_menu);
        !tray.ok()) {
        return tray;
    }
    // Before the bridge, which asks it for cues and writes its cue-log lines through it.
    cue::install_cue_controller(
        host, records.hints, platform.cue_panel(),
        std::make_unique<diagnostics::CueLogFile>(records.spike, records.hints.hint_log_path,
                                                  diagnostics::local_now));
    Tray tray(host, records.locale, records.memory, host.state<AlphaUiState>());
    native_bridge::BridgeHooks bridge = platform.bridge;
    // Only an empty cue_log gets the fallback. request_cue is passed on exactly as the platform
    // gave it.
    if (!bridge.cue_log) {
        bridge.cue_log = log_through_cue_controller;
    }
    native_bridge::install(host, tray, records.hints, platform.engine, std::move(bridge));
    // On this early return the tray, the cue controller and the bridge stay installed.
    if (const fw::Status overlay = build_hint_overlay(host); !overlay.ok()) {
        return overlay;
    }
    setup_main_window(
        host, records.spike.has_focus,
        [&locale = records.locale] {
            // The locale code is read each time the notice is needed, not at setup, so a language
            // chosen later is used. The captured reference relies on the records living as long as
            // the host.
            moment::PageLostNotice notice = moment::page_lost_notice(locale.code.get());
            return fw::PageNotice{std::move(notice.title), std::move(notice.text)};
        },
        platform.engine.background_notice);
    if (platform.supervise) {
        // The Supervisor is built only when there is a supervise hook to take it.
        platform.supervise(make_supervisor(host, records, tray));
    }
    return fw::Status::success();
}

}  // namespace morvi
