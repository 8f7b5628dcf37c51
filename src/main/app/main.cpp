#include <chrono>
#include <exception>
#include <iostream>

#include <glib.h>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/run_events.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "native/engine_link.h"

int main() {
    using namespace morvi;
    // A session's end, Ctrl+C or a closed terminal is held from before main on (the host's
    // fw/gtk/ending_signals.h): whenever it comes, it ends the run as a quit does once the main
    // loop runs.

    // Before anything is created: private files, the run's folders settled and shared.
    const Environment environment = process_environment();
    const ApplicationStart start = start_application(environment);
    // The windows' class ("morvi", "Morvi") is what the desktop entry's StartupWMClass names; it
    // must not depend on the name the program was started under.
    g_set_prgname("morvi");

    // Never destroyed: engine callbacks and the shell's own threads may still reach the shared
    // records while the process exits.
    static fw::GtkHost* host = nullptr;
    try {
        host = new_application_host(start.folders, embedded_asset_root());
    } catch (const std::exception& failure) {
        std::cerr << "morvi: Morvi konnte nicht gestartet werden: " << failure.what() << '\n';
        return 1;
    }
    const EngineLink engine =
        register_application(*host, environment, start, std::chrono::steady_clock::now());
    return host->run([&engine](fw::RunEvent& event) { handle_run_event(*host, event, engine); });
}
