#pragma once

#include <functional>
#include <memory>

#include "cue/native_cue_panel.h"
#include "engine_link.h"
#include "fw/host.h"
#include "tray.h"

namespace morvi {

// What the shell's setup needs beyond the host.
struct ShellPlatform {
    EngineLink engine;
    // Whether the desktop's theme is dark, which picks the tray icon; asked once, on the UI thread.
    std::function<bool()> theme_is_dark;
    // The tray's detection actions; none when empty.
    MenuAction handle_menu;
    // Makes the engine's cue panel for the cue controller.
    std::function<std::unique_ptr<cue::NativeCuePanel>()> cue_panel;
};

// Runs once the main window exists: the tray, the engine, the overlay window with the cue
// controller and the main window's hooks, in that order. A failure to build the tray or the overlay
// window is returned and ends the start.
fw::Status app_setup(fw::Host& host, const ShellPlatform& platform);

}  // namespace morvi
