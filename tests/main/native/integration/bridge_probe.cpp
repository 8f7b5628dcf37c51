// The application as shipped, except that detection starts as soon as the shell is set up, the
// way the main page's start does: the engine's reports then drive the tray. For the tests under
// Xvfb, which have no page to press Start on.
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>

#include "app/app_config.h"
#include "app/app_setup.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/run_events.h"
#include "app/shell_startup.h"
#include "cue/engine_cue_panel.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "morvi_native.h"
#include "native/engine_link.h"
#include "state/native_state.h"

int main() {
    using namespace morvi;
    const ApplicationStart start = start_application(process_environment());

    static fw::GtkHost* host = nullptr;
    try {
        host = new_application_host(start.folders, embedded_asset_root());
    } catch (const std::exception& failure) {
        std::cerr << "probe: " << failure.what() << '\n';
        return 1;
    }
    const EngineLink engine = native_engine_link();
    const ShellPlatform platform{
        engine, gtk_theme_is_dark, {}, {}, [] { return std::make_unique<cue::EngineCuePanel>(); },
        {}};
    register_shell(*host, start.language, start.files, std::chrono::steady_clock::now(), platform);
    // The shell's own setup, then what the start command does.
    host->set_setup([platform] {
        const ShellRecords records{host->state<AppLocale>(), host->state<MenuMemory>(),
                                   host->state<HintWindowState>(), host->state<SpikeState>()};
        const fw::Status setup = app_setup(*host, records, platform);
        if (setup.ok()) {
            NativeState& native = host->state<NativeState>();
            native.hint_active = false;
            native.snooze_until.set(std::nullopt);
            native.running = true;
            morvi_native_choose_camera();
        }
        return setup;
    });
    return host->run([&engine](fw::RunEvent& event) { handle_run_event(*host, event, engine); });
}
