#pragma once

#include <functional>

#include "fw/events.h"
#include "fw/host.h"

namespace morvi {

// The event loop's run events: the exit saves the engine's statistics through `flush`; an exit
// request without a code is refused, so the application lives on in the tray; a reopen shows the
// main window.
void handle_run_event(fw::Host& host, fw::RunEvent& event, const std::function<void()>& flush);

}  // namespace morvi
