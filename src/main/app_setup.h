#pragma once

#include <functional>

#include "engine_link.h"
#include "fw/host.h"
#include "native_bridge.h"
#include "tray.h"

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
};

// Runs once the main window exists: the tray, the engine, the overlay window and the main
// window's hooks, in that order. A failure to build the tray or the overlay window is returned
// and ends the start.
fw::Status app_setup(fw::Host& host, const ShellPlatform& platform);

}  // namespace morvi
