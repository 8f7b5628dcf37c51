// The application as shipped, on the engine, serving the command test's fixture pages instead of
// its own. Two commands of the probe's own let the pages tell the test driver what they got:
//   probe_report {check, value}   prints "report <window> <arguments>" on stdout
//   probe_overlay_loaded {}       whether the overlay page has reported itself loaded
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/run_events.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "windows/hint_overlay.h"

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

    static std::atomic<bool> overlay_loaded{false};
    (void)host->register_command("probe_report", [](const fw::CommandCall& call) {
        if (call.window == kHintOverlay) {
            overlay_loaded = true;
        }
        std::cout << "report " << call.window << ' ' << call.args << std::endl;
        return fw::CommandResult::null();
    });
    (void)host->register_command("probe_overlay_loaded", [](const fw::CommandCall&) {
        return fw::CommandResult::value(overlay_loaded ? "true" : "false");
    });
    return host->run([&engine](fw::RunEvent& event) { handle_run_event(*host, event, engine); });
}
