// The cue controller in the application's frame on GTK: the configured main window, the overlay
// window with a fixture page that answers cues like the overlay page, and the engine's cue panel.
// It tells the test driver what happens, one line at a time on stdout, and takes orders on stdin:
//   cue <native|web> <style>
// Lines: "ready", "report <window> <JSON>", "log rev=<n> <message>" (the cue log),
// "cue <code> <revision>" (the cue panel's events), "shown <revision>", "failed <text>", and
// the application's log, which goes to stdout too.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "app/app_config.h"
#include "app/embedded_config.h"
#include "cue/cue_commands.h"
#include "cue/cue_controller.h"
#include "cue/engine_cue_panel.h"
#include "cue/hint_log.h"
#include "cue/system_cue_time.h"
#include "fw/gtk/gtk_host.h"
#include "morvi_native.h"
#include "state/hint_window_state.h"
#include "windows/hint_overlay.h"

namespace {

using namespace morvi;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

class PrintedLog final : public cue::HintLog {
  public:
    void append(std::uint64_t revision, std::string_view message) override {
        say("log rev=" + std::to_string(revision) + " " + std::string(message));
    }
};

void on_cue_event(std::int32_t code, double a, double) {
    say("cue " + std::to_string(code) + " " + std::to_string(static_cast<std::uint64_t>(a)));
}

std::uint64_t revision_of(const fw::CommandCall& call) {
    return nlohmann::json::parse(call.args).at("revision").get<std::uint64_t>();
}

void register_commands(fw::Host& host, cue::CueController& cues) {
    host.register_command("probe_report", [](const fw::CommandCall& call) {
        say("report " + call.window + " " + call.args);
        return fw::CommandResult::null();
    });
    host.register_command("ready_visual_hint", [&cues](const fw::CommandCall& call) {
        return cue::ready_visual_hint(cues, revision_of(call), false);
    });
    host.register_command("complete_visual_hint", [&cues](const fw::CommandCall& call) {
        return cue::complete_visual_hint(cues, revision_of(call), false);
    });
}

gboolean on_order(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* cues = static_cast<cue::CueController*>(data);
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status != G_IO_STATUS_NORMAL) {
        g_free(line);
        return status == G_IO_STATUS_AGAIN ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    std::istringstream words(std::string(line, length));
    g_free(line);
    std::string order;
    std::string renderer;
    std::string style;
    words >> order >> renderer >> style;
    if (order != "cue") {
        say("failed unknown order");
        return G_SOURCE_CONTINUE;
    }
    cues->state().cues_enabled = true;
    cues->state().native_renderer = renderer == "native";
    const fw::Status shown = cues->display_visual_hint(style, 2, false, 1000);
    say(shown.ok() ? "shown " + std::to_string(cues->state().revision.load())
                   : "failed " + shown.error());
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    std::cerr.rdbuf(std::cout.rdbuf());
    fw::GtkHost host(host_config(embedded_app_config(), MORVI_FIXTURE_ROOT, embedded_default_icon(),
                                 settle_run_folders(process_environment()).folders));
    HintWindowState state("cues.log");
    cue::CueController cues(host, state, std::make_unique<cue::EngineCuePanel>(),
                            std::make_unique<PrintedLog>(), std::make_unique<cue::SystemCueTime>());
    register_commands(host, cues);
    morvi_native_cue_register(on_cue_event);
    host.set_setup([&host] { return build_hint_overlay(host); });

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN, on_order, &cues);
    const int code = host.run([](fw::RunEvent& event) {
        if (event.kind == fw::RunEvent::Kind::ready) {
            say("ready");
        }
    });
    g_io_channel_unref(input);
    return code;
}
