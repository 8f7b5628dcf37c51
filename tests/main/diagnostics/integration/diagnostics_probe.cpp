// The application as shipped, on the engine, serving the diagnostics test's fixture pages instead
// of its own. The pages tell the test driver what they got through a command of the probe's own:
//   probe_report {check, value}   prints "report <window> <arguments>" on stdout
// and the driver's line "stop" on stdin sends the main page the event "probe:stop".
#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include <gio/gio.h>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/run_events.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"

namespace {

gboolean on_order(GIOChannel* channel, GIOCondition, gpointer data) {
    gchar* line = nullptr;
    gsize end = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, &end, nullptr);
    if (status != G_IO_STATUS_NORMAL) {
        g_free(line);
        return status == G_IO_STATUS_AGAIN ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    const std::string order(line, end);
    g_free(line);
    if (order == "stop") {
        auto* host = static_cast<morvi::fw::Host*>(data);
        const morvi::fw::Status sent = host->emit_to("main", "probe:stop", "null");
        std::cout << (sent.ok() ? "done stop" : "failed stop: " + sent.error()) << std::endl;
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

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
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN, on_order, static_cast<fw::Host*>(host));
    const int code =
        host->run([&engine](fw::RunEvent& event) { handle_run_event(*host, event, engine); });
    g_io_channel_unref(input);
    return code;
}
