#include "app/run_events.h"

#include "app/settings_keeper.h"
#include "windows/main_window.h"

namespace morvi {

void handle_run_event(fw::Host& host, fw::RunEvent& event, const EngineLink& engine) {
    switch (event.kind) {
        case fw::RunEvent::Kind::exit:
            // Detection stops before the process ends: the engine's threads would otherwise go on
            // analysing frames while the exiting process tears down the libraries they run on.
            engine.stop();
            engine.flush();
            if (SettingsKeeper* keeper = host.try_state<SettingsKeeper>()) {
                keeper->finish();
            }
            break;
        case fw::RunEvent::Kind::exit_requested:
            if (!event.exit_code) {
                event.prevent_exit = true;
            }
            break;
        case fw::RunEvent::Kind::reopen:
            show_main_window(host);
            break;
        case fw::RunEvent::Kind::ready:
            break;
    }
}

}  // namespace morvi
