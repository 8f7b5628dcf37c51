// The application as shipped, with its pages, commands and cue controller, plus orders on stdin
// that request cues through the controller with the web renderer, for the overlay page's test
// under Xvfb. Orders and the lines they answer on stdout:
//   state         "state cues=<0|1>": whether the main page has switched cues on yet
//   cue <style>   "shown <revision>" or "failed <text>"
//   hide-main     "done hide-main" once the main window is hidden, out of the screen's way
// The first line, "ready", comes once the shell is set up.
#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include <gio/gio.h>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/run_events.h"
#include "app/run_files.h"
#include "app/shell_startup.h"
#include "commands/application_commands.h"
#include "commands/command_table.h"
#include "commands/native_engine_calls.h"
#include "cue/cue_controller.h"
#include "cue/engine_cue_panel.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "moment/locale_file.h"
#include "native/engine_link.h"

namespace {

using namespace morvi;

fw::GtkHost* host = nullptr;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// Runs on the UI thread, where the main loop watches stdin.
void obey(const std::string& line) {
    std::istringstream words(line);
    std::string order;
    std::string style;
    words >> order >> style;
    cue::CueController* controller = host->try_state<cue::CueController>();
    if (controller == nullptr) {
        say("failed no cue controller");
        return;
    }
    cue::CueController& cues = *controller;
    if (order == "state") {
        say(std::string("state cues=") + (cues.state().cues_enabled ? "1" : "0"));
    } else if (order == "cue") {
        // What the settings' renderer switch does when it moves to the web view, without the
        // cancel: nothing runs yet.
        cues.state().native_renderer = false;
        const fw::Status shown = cues.display_visual_hint(style, 2, false, 1000);
        say(shown.ok() ? "shown " + std::to_string(cues.state().revision.load())
                       : "failed " + shown.error());
    } else if (order == "hide-main") {
        const fw::Status hidden = host->hide_window("main");
        say(hidden.ok() ? "done hide-main" : "failed " + hidden.error());
    } else {
        say("failed unknown order");
    }
}

gboolean on_order(GIOChannel* channel, GIOCondition, gpointer) {
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status != G_IO_STATUS_NORMAL) {
        g_free(line);
        return status == G_IO_STATUS_AGAIN ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    obey(std::string(line, length));
    g_free(line);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    const Environment environment = process_environment();
    const std::time_t now = std::time(nullptr);
    std::tm local_now{};
    localtime_r(&now, &local_now);
    const RunFiles files = run_files(log_dir(environment), run_stamp(local_now));
    try {
        host = new fw::GtkHost(host_config(embedded_app_config(), embedded_asset_root(),
                                           embedded_default_icon(),
                                           web_data_dir(home_folder(environment).string())));
    } catch (const std::exception& failure) {
        std::cerr << "probe: " << failure.what() << '\n';
        return 1;
    }
    // The running application's whole shell, as the shipped program registers it.
    const EngineLink engine = register_application(*host, environment, start_language(environment),
                                                   files, std::chrono::steady_clock::now());

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN, on_order, nullptr);
    return host->run([flush = engine.flush](fw::RunEvent& event) {
        if (event.kind == fw::RunEvent::Kind::ready) {
            say("ready");
        }
        handle_run_event(*host, event, flush);
    });
}
