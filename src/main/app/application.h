#pragma once

#include <string>

#include "app/run_files.h"
#include "fw/host.h"
#include "moment/environment.h"
#include "native/engine_link.h"
#include "state/monotonic_instant.h"

namespace morvi {

// Registers the whole shell of the running application on the host, on the engine itself: the
// shared records, the menus and the setup, the tray's detection actions and every page command.
// Answers the engine link, whose flush the run events need. On the UI thread, before the host
// runs; the host must never be destroyed.
EngineLink register_application(fw::Host& host, const Environment& environment,
                                const std::string& language, const RunFiles& files,
                                MonotonicInstant started_at);

}  // namespace morvi
