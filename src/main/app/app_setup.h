#pragma once

#include <functional>
#include <memory>

#include "cue/native_cue_panel.h"
#include "fw/host.h"
#include "menus/tray.h"
#include "native/engine_link.h"
#include "native/native_bridge.h"
#include "state/app_locale.h"
#include "state/hint_window_state.h"
#include "state/menu_memory.h"
#include "state/spike_state.h"

namespace morvi {

// What the shell's setup needs beyond the host.
struct ShellPlatform {
    EngineLink engine;
    // Whether the desktop's theme is dark, which picks the tray icon; asked once, on the UI thread.
    std::function<bool()> theme_is_dark;
    // The tray's detection actions; none when empty.
    MenuAction handle_menu;
    // The cue controller and the cue log as the native bridge calls them.
    native_bridge::BridgeHooks bridge;
    // Makes the engine's cue panel for the cue controller.
    std::function<std::unique_ptr<cue::NativeCuePanel>()> cue_panel;
};

// The records registered before the setup that it builds on; they live as long as the host.
struct ShellRecords {
    const AppLocale& locale;
    MenuMemory& memory;
    HintWindowState& hints;
    SpikeState& spike;
};

// Runs once the main window exists: the tray, the cue controller, the engine, the overlay window
// and the main window's hooks, in that order. A failure to build the tray or the overlay
// window is returned and ends the start.
fw::Status app_setup(fw::Host& host, const ShellRecords& records, const ShellPlatform& platform);

}  // namespace morvi
