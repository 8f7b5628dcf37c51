// The application as shipped, on the engine, serving the diagnostics test's fixture pages instead
// of its own. The pages tell the test driver what they got through a command of the probe's own:
//   probe_report {check, value}   prints "report <window> <arguments>" on stdout
#include <chrono>
#include <exception>
#include <iostream>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/run_events.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"

int main() {
    using namespace morvi;
    const Environment environment = process_environment();
    const ApplicationStart start = start_application(environment);

    static fw::GtkHost* host = nullptr;
    try {
        host = new_application_host(start.folders, MORVI_FIXTURE_ROOT);
    } catch (const std::exception& failure) {
        std::cerr << "probe: " << failure.what() << '\n';
        return 1;
    }
    const EngineLink engine =
        register_application(*host, environment, start, std::chrono::steady_clock::now());
    (void)host->register_command("probe_report", [](const fw::CommandCall& call) {
        std::cout << "report " << call.window << ' ' << call.args << std::endl;
        return fw::CommandResult::null();
    });
    return host->run([&engine](fw::RunEvent& event) { handle_run_event(*host, event, engine); });
}
