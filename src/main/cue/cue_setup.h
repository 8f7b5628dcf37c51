#pragma once

#include <memory>

#include "cue/hint_log.h"
#include "cue/native_cue_panel.h"
#include "fw/host.h"

namespace morvi::cue {

// Creates the process's cue controller on the system clock and keeps it as managed state, beside
// the HintWindowState it works on (registered before). A missing `log` keeps no cue log. On the
// UI thread, once.
void install_cue_controller(fw::Host& host, std::unique_ptr<NativeCuePanel> panel,
                            std::unique_ptr<HintLog> log);

}  // namespace morvi::cue
