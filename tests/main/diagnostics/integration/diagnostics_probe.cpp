// The application as main() starts it, with the real engine, commands, cue log and supervision
// thread, serving the diagnostics test's fixture pages; the pages' reports go to stdout as
//   report <window> <arguments JSON>
#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <utility>

#include "app/app_config.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/run_events.h"
#include "app/run_files.h"
#include "app/shell_startup.h"
#include "commands/application_commands.h"
#include "commands/command_table.h"
#include "commands/native_engine_calls.h"
#include "cue/engine_cue_panel.h"
#include "diagnostics/diagnostics_files.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "moment/locale_file.h"
#include "native/engine_link.h"
#include "supervision/supervision_thread.h"

int main() {
    using namespace morvi;
    const Environment environment = process_environment();
    const std::time_t now = std::time(nullptr);
    std::tm local_now{};
    localtime_r(&now, &local_now);
    const RunFiles files = run_files(log_dir(environment), run_stamp(local_now));

    static fw::GtkHost* host = nullptr;
    try {
        host = new fw::GtkHost(host_config(embedded_app_config(), MORVI_FIXTURE_ROOT,
                                           embedded_default_icon(),
                                           web_data_dir(home_folder(environment).string())));
    } catch (const std::exception& failure) {
        std::cerr << "probe: " << failure.what() << '\n';
        return 1;
    }
    host->register_command("probe_report", [](const fw::CommandCall& call) {
        std::cout << "report " << call.window << ' ' << call.args << std::endl;
        return fw::CommandResult::null();
    });
    const EngineLink engine = native_engine_link();
    static commands::NativeEngineCalls engine_calls;
    commands::CommandBodies command_bodies = commands::application_command_bodies(
        *host, engine_calls, environment, log_dir(environment));
    register_shell(*host, start_language(environment), files, std::chrono::steady_clock::now(),
                   ShellPlatform{engine,
                                 gtk_theme_is_dark,
                                 commands::tray_actions(command_bodies),
                                 {},
                                 [] { return std::make_unique<cue::EngineCuePanel>(); },
                                 [](supervision::Supervisor supervisor) {
                                     supervision::start_supervision_thread(std::move(supervisor));
                                 }});
    command_bodies.diagnostics = std::make_shared<diagnostics::DiagnosticsSwitch>(
        log_dir(environment), host->state<SpikeState>(), host->state<DiagnosticState>(),
        [](bool enabled) { engine_calls.logging(enabled); },
        [] { return std::chrono::steady_clock::now(); });
    commands::install_commands(*host, command_bodies);
    return host->run(
        [flush = engine.flush](fw::RunEvent& event) { handle_run_event(*host, event, flush); });
}
