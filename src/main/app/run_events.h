#pragma once

#include "fw/events.h"
#include "fw/host.h"
#include "native/engine_link.h"

namespace morvi {

// The event loop's run events: the exit stops detection, saves the engine's statistics and says
// when what was set may be lost (app/settings_keeper.h); an exit request without a
// code is refused, so the application lives on in the tray; a reopen shows the main window.
void handle_run_event(fw::Host& host, fw::RunEvent& event, const EngineLink& engine);

}  // namespace morvi
