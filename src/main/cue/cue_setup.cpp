#include "cue/cue_setup.h"

#include <utility>

#include "cue/cue_controller.h"
#include "cue/system_cue_time.h"
#include "shell_state.h"

namespace morvi::cue {

void install_cue_controller(fw::Host& host, std::unique_ptr<NativeCuePanel> panel,
                            std::unique_ptr<HintLog> log) {
    host.manage<CueController>(host, host.state<HintWindowState>(), std::move(panel),
                               std::move(log), std::make_unique<SystemCueTime>());
}

}  // namespace morvi::cue
