// The application as shipped, on the engine, serving the diagnostics test's fixture pages instead
// of its own. The pages tell the test driver what they got through a command of the probe's own:
//   probe_report {check, value}   prints "report <window> <arguments>" on stdout
#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/run_events.h"
#include "app/run_files.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "moment/locale_file.h"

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
    const EngineLink engine = register_application(*host, environment, start_language(environment),
                                                   files, std::chrono::steady_clock::now());
    (void)host->register_command("probe_report", [](const fw::CommandCall& call) {
        std::cout << "report " << call.window << ' ' << call.args << std::endl;
        return fw::CommandResult::null();
    });
    return host->run(
        [flush = engine.flush](fw::RunEvent& event) { handle_run_event(*host, event, flush); });
}
