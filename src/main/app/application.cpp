#include "app/application.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <utility>

#include "app/app_config.h"
#include "app/cue_hooks.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/shell_startup.h"
#include "commands/application_commands.h"
#include "commands/command_table.h"
#include "commands/native_engine_calls.h"
#include "cue/engine_cue_panel.h"
#include "diagnostics/diagnostics_files.h"
#include "moment/locale_file.h"
#include "state/diagnostic_state.h"
#include "state/spike_state.h"
#include "supervision/supervision_thread.h"

namespace morvi {

RunFiles this_run_files(const Environment& environment) {
    const std::time_t now = std::time(nullptr);
    std::tm local_now{};
    localtime_r(&now, &local_now);
    return run_files(log_dir(environment), run_stamp(local_now));
}

fw::GtkHost* new_application_host(const Environment& environment, const std::string& asset_root) {
    return new fw::GtkHost(host_config(embedded_app_config(), asset_root, embedded_default_icon(),
                                       web_data_dir(home_folder(environment).string())));
}

EngineLink register_application(fw::Host& host, const Environment& environment,
                                const std::string& language, const RunFiles& files,
                                MonotonicInstant started_at) {
    const EngineLink engine = native_engine_link();
    // Lives as long as the process: the commands call it until the very end.
    static commands::NativeEngineCalls engine_calls;
    commands::CommandBodies command_bodies =
        commands::application_command_bodies(host, engine_calls, environment, log_dir(environment));
    register_shell(host, language, files, started_at,
                   ShellPlatform{engine, gtk_theme_is_dark, commands::tray_actions(command_bodies),
                                 cue_controller_hooks(),
                                 [] { return std::make_unique<cue::EngineCuePanel>(); },
                                 [](supervision::Supervisor supervisor) {
                                     supervision::start_supervision_thread(std::move(supervisor));
                                 }});
    command_bodies.diagnostics = std::make_shared<diagnostics::DiagnosticsSwitch>(
        log_dir(environment), host.state<SpikeState>(), host.state<DiagnosticState>(),
        [](bool enabled) { engine_calls.logging(enabled); },
        [] { return std::chrono::steady_clock::now(); });
    commands::install_commands(host, command_bodies);
    return engine;
}

}  // namespace morvi
