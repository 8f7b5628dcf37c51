#include "app/app_setup.h"

#include "cue/cue_setup.h"
#include "menus/tray_icon.h"
#include "native/native_bridge.h"
#include "windows/hint_overlay.h"
#include "windows/main_window.h"

namespace morvi {

fw::Status app_setup(fw::Host& host, const ShellRecords& records, const ShellPlatform& platform) {
    const bool dark = platform.theme_is_dark && platform.theme_is_dark();
    const fw::Image icon = dark ? tray_light_icon() : tray_template_icon();
    if (const fw::Status tray =
            install_tray(host, records.locale, records.memory, icon, platform.handle_menu);
        !tray.ok()) {
        return tray;
    }
    // Before the bridge, which asks it for cues. The diagnostics files are not kept yet, so the
    // cue controller keeps no cue log.
    cue::install_cue_controller(host, records.hints, platform.cue_panel(), nullptr);
    Tray tray(host, records.locale, records.memory, host.state<AlphaUiState>());
    native_bridge::install(host, tray, records.hints, platform.engine, platform.bridge);
    if (const fw::Status overlay = build_hint_overlay(host); !overlay.ok()) {
        return overlay;
    }
    setup_main_window(host, records.spike.has_focus, platform.engine.background_notice);
    return fw::Status::success();
}

}  // namespace morvi
