#pragma once

#include <string>

#include "app/app_setup.h"
#include "app/run_files.h"
#include "fw/host.h"
#include "state/monotonic_instant.h"

namespace morvi {

// Registers, in this order, the interface language, the menu memory, the application menu with
// its handler, the diagnostic sample, the cue controller's state, the run's diagnostics state and
// the setup. On the UI thread, before the host runs.
void register_shell(fw::Host& host, const std::string& language, const RunFiles& files,
                    MonotonicInstant started_at, ShellPlatform platform);

}  // namespace morvi
