/*
 * Builds the process's cue controller on the system clock and hands it, with panel and log, to the
 * host as managed state.
 */
#include "cue/cue_setup.h"

#include <utility>

#include "cue/cue_controller.h"
#include "cue/system_cue_time.h"

namespace morvi::cue {

void install_cue_controller(fw::Host& host, HintWindowState& state,
                            std::unique_ptr<NativeCuePanel> panel, std::unique_ptr<HintLog> log) {
    host.manage<CueController>(host, state, std::move(panel), std::move(log),
                               std::make_unique<SystemCueTime>());
}

}  // namespace morvi::cue
