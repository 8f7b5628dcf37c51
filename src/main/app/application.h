#pragma once

#include <functional>
#include <string>

#include "fw/gtk/gtk_host.h"

#include "app/run_files.h"
#include "app/run_folders.h"
#include "fw/host.h"
#include "moment/environment.h"
#include "native/engine_link.h"
#include "state/monotonic_instant.h"

namespace morvi {

// What the application settles at start, before its host exists.
struct ApplicationStart {
    RunFolders folders;
    RunFiles files;  // stamped with the local time the run starts
    std::string language;
};

// The first step of the application's main: the XDG folder variables that do not count are taken
// out of the environment (see folder_variables.h); every file and folder it (and the web view's
// processes it starts) creates from here on is private to the user, whatever file-creation mask
// it was started with (the programs it starts for the user get that mask back); the run's
// folders are settled, said in the log (standard error) and handed to the engine before anything
// else reaches it; the run's file names are stamped and the interface language is decided.
// `before_move` runs just before an earlier version's folder is renamed (see settle_run_folders).
ApplicationStart start_application(const Environment& environment,
                                   const std::function<void()>& before_move = {});

// The application's GTK host on the pages under `asset_root` (the program's embedded pages), its
// web data in the run's folders. Never destroyed: engine callbacks and the shell's own threads
// may still reach its records while the process exits. Throws when GTK cannot start.
fw::GtkHost* new_application_host(const RunFolders& folders, const std::string& asset_root);

// Registers the whole shell of the running application on the host, on the engine itself: the
// shared records, the menus and the setup, the tray's detection actions, every page command with
// the diagnostics files behind the diagnostics commands, and the supervision thread at setup.
// Answers the engine link, whose flush the run events need. On the UI thread, before the host
// runs; the host must never be destroyed.
EngineLink register_application(fw::Host& host, const Environment& environment,
                                const ApplicationStart& start, MonotonicInstant started_at);

}  // namespace morvi
