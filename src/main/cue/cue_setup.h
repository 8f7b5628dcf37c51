#pragma once

#include <memory>

#include "cue/hint_log.h"
#include "cue/native_cue_panel.h"
#include "fw/host.h"
#include "state/hint_window_state.h"

namespace morvi::cue {

// Creates the process's cue controller on the system clock and keeps it as managed state. A
// missing `log` keeps no cue log. On the UI thread, once.
void install_cue_controller(fw::Host& host, HintWindowState& state,
                            std::unique_ptr<NativeCuePanel> panel, std::unique_ptr<HintLog> log);

}  // namespace morvi::cue
