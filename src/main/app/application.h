#pragma once

#include <string>

#include "fw/gtk/gtk_host.h"

#include "app/run_files.h"
#include "fw/host.h"
#include "moment/environment.h"
#include "native/engine_link.h"
#include "state/monotonic_instant.h"

namespace morvi {

// This run's file names, stamped with the local time the run starts.
RunFiles this_run_files(const Environment& environment);

// The application's GTK host on the pages under `asset_root` (the program's embedded pages), its
// web data in the user's Morvi folder. Never destroyed: engine callbacks and the shell's own
// threads may still reach its records while the process exits. Throws when GTK cannot start.
fw::GtkHost* new_application_host(const Environment& environment, const std::string& asset_root);

// Registers the whole shell of the running application on the host, on the engine itself: the
// shared records, the menus and the setup, the tray's detection actions, every page command with
// the diagnostics files behind the diagnostics commands, and the supervision thread at setup.
// Answers the engine link, whose flush the run events need. On the UI thread, before the host
// runs; the host must never be destroyed.
EngineLink register_application(fw::Host& host, const Environment& environment,
                                const std::string& language, const RunFiles& files,
                                MonotonicInstant started_at);

}  // namespace morvi
