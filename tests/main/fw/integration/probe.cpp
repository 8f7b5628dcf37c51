// The framework on GTK with the real configuration and windows, serving the fixture pages. It
// tells the test driver what happens, one line at a time on stdout, and takes orders on stdin:
//   emit <label> <event> <payload JSON>
//   show <label>, hide <label>
//   sync: answered "synced" once every line before it has been written
// Each navigation that a window's web view is asked to allow is told as "navigation <title>
// <address>", followed by "allowed <title> <address>" when the framework lets it happen. A
// download is told as "download started", then "download cancelled" or "download failed", and
// last "download finished".
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_config.h"
#include "app/embedded_config.h"
#include "fw/gtk/gtk_host.h"
#include "scheduling/glib_main_queue.h"
#include "windows/hint_overlay.h"
#include "windows/main_window.h"

namespace {

using namespace morvi;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// Set by the exit event: the run loop has stopped.
std::atomic<bool> exiting{false};

void register_commands(fw::Host& host, GlibMainQueue& ui_queue) {
    host.register_command("probe_ordered", [](const fw::CommandCall&) {
        return fw::CommandResult::value(
            R"({"zeta":1,"alpha":{"y":true,"b":[3,2,1]},"mid":"Grüße"})");
    });
    host.register_command("probe_refuse", [](const fw::CommandCall&) {
        return fw::CommandResult::error("Ungültige Klangeinstellung: \"exakt\" so");
    });
    host.register_async_command("probe_worker", [&host](const fw::CommandCall& call) {
        return fw::CommandResult::value(std::string(R"({"onWorker":)") +
                                        (host.is_ui_thread() ? "false" : "true") + R"(,"args":)" +
                                        call.args + "}");
    });
    // Named like the application's command, so that a name cut short on its way would reach it.
    host.register_command("close_app", [](const fw::CommandCall&) {
        say("called close_app");
        return fw::CommandResult::null();
    });
    // Holds a worker thread until the loop has stopped, then makes it wait for the UI thread.
    host.register_async_command("probe_stall", [&host](const fw::CommandCall&) {
        say("stalling");
        exiting.wait(false);
        const bool answered = host.window_visible("main").has_value();
        say(answered ? "stall answered" : "stall released");
        return fw::CommandResult::null();
    });
    // Like the engine's calls that are answered on the UI thread: its queue knows nothing of the
    // host, so only a main context that still turns answers it once the loop has stopped.
    host.register_async_command("probe_stall_on_ui_queue", [&ui_queue](const fw::CommandCall&) {
        say("stalling on the ui queue");
        exiting.wait(false);
        ui_queue.sync([] {});
        say("ui queue answered");
        return fw::CommandResult::null();
    });
    // Finishes just as the UI queue closes at exit, so that its answer, refused, drops the page's
    // reply on the worker between the close and the teardown. The gate is a task of its own in
    // the UI queue: the UI thread runs it while the loop turns, and the next one is sent; once the
    // loop has stopped the task waits until the close drops it, and that opens the gate. The UI
    // thread, dropping it, then waits until the worker's task is over, and with it the reply: the
    // task holds a copy of this handler and of `tasks` with it.
    auto tasks = std::make_shared<int>(0);
    host.register_async_command("probe_finish_at_close", [&host, tasks](const fw::CommandCall&) {
        say("finishing at close");
        enum class Gate { waiting, ran, dropped };
        struct Opener {
            Opener(std::shared_ptr<std::atomic<Gate>> opened, fw::Host& ui, std::weak_ptr<int> held)
                : gate(std::move(opened)), host(ui), tasks(std::move(held)) {}
            Opener(const Opener&) = delete;
            Opener& operator=(const Opener&) = delete;
            ~Opener() {
                Gate waiting = Gate::waiting;
                if (gate->compare_exchange_strong(waiting, Gate::dropped) && host.is_ui_thread()) {
                    // Only the handler that the host keeps is left once the task is over.
                    while (tasks.use_count() > 1) {
                        std::this_thread::yield();
                    }
                }
            }
            std::shared_ptr<std::atomic<Gate>> gate;
            fw::Host& host;
            std::weak_ptr<int> tasks;
        };
        while (true) {
            auto gate = std::make_shared<std::atomic<Gate>>(Gate::waiting);
            host.post([opener = std::make_shared<Opener>(gate, host, tasks)] {
                opener->gate->store(Gate::ran);
            });
            while (*gate == Gate::waiting) {
            }
            if (*gate == Gate::dropped) {
                return fw::CommandResult::null();
            }
        }
    });
    // Holds its worker thread for good, as a camera hanging in its driver would: nothing opens
    // the gate.
    host.register_async_command("probe_stuck", [](const fw::CommandCall&) {
        static std::atomic<bool> gate{false};
        say("stuck");
        gate.wait(false);
        return fw::CommandResult::null();
    });
    host.register_command("probe_report", [](const fw::CommandCall& call) {
        say("report " + call.window + " " + call.args);
        return fw::CommandResult::null();
    });
}

// The navigation's address and the title of the window whose view decides it.
std::string navigation(WebKitWebView* view, WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* title = gtk_window_get_title(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
    return std::string(title == nullptr ? "" : title) + " " + (uri == nullptr ? "" : uri);
}

// Runs before any handler of every view's decision.
gboolean on_decision_asked(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    const auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        say("navigation " + navigation(WEBKIT_WEB_VIEW(g_value_get_object(&values[0])),
                                       WEBKIT_POLICY_DECISION(g_value_get_object(&values[1]))));
    }
    return TRUE;
}

// Connected after the framework's own handler, so reached only when that one let the navigation
// go on.
gboolean on_decision_passed(WebKitWebView* view, WebKitPolicyDecision* decision,
                            WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        say("allowed " + navigation(view, decision));
    }
    return FALSE;
}

void watch_views(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        g_signal_connect(widget, "decide-policy", G_CALLBACK(on_decision_passed), nullptr);
    } else if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next) {
            watch_views(GTK_WIDGET(child->data));
        }
        g_list_free(children);
    }
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
    say(g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
            ? "download cancelled"
            : "download failed");
}

void on_download_finished(WebKitDownload*, gpointer) {
    say("download finished");
}

// Runs before any handler of the context's signal, so the download is watched from its start.
gboolean on_download_started(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* download = WEBKIT_DOWNLOAD(g_value_get_object(&values[1]));
    say("download started");
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
    return TRUE;
}

void watch_navigation() {
    g_signal_add_emission_hook(g_signal_lookup("download-started", WEBKIT_TYPE_WEB_CONTEXT), 0,
                               on_download_started, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                               on_decision_asked, nullptr, nullptr);
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
        watch_views(GTK_WIDGET(window->data));
    }
    g_list_free(windows);
}

fw::Status setup(fw::Host& host, std::atomic<bool>& has_focus) {
    fw::TrayOptions tray{"morvi-tray", "Morvi", {}, {}};
    tray.icon = {2, 1, {0, 0, 0, 255, 0, 0, 0, 0}};
    tray.menu = {fw::MenuItem{"status", "Status: bereit", false}, fw::MenuItem::separator(),
                 fw::MenuItem{"open", "Morvi öffnen"}};
    if (const fw::Status built = host.create_tray(tray); !built.ok()) {
        return built;
    }
    if (const fw::Status built = build_hint_overlay(host); !built.ok()) {
        return built;
    }
    setup_main_window(
        host, has_focus,
        [] {
            return fw::PageNotice{"Seite weg", "Neu starten"};
        },
        [] { say("background-notice"); });
    return fw::Status::success();
}

void handle_run_event(fw::Host& host, fw::RunEvent& event) {
    switch (event.kind) {
        case fw::RunEvent::Kind::ready:
            watch_navigation();
            say("ready");
            break;
        case fw::RunEvent::Kind::reopen:
            say("reopen");
            show_main_window(host);
            break;
        case fw::RunEvent::Kind::exit_requested:
            say(event.exit_code ? "exit-requested " + std::to_string(*event.exit_code)
                                : "exit-requested");
            event.prevent_exit = !event.exit_code;
            break;
        case fw::RunEvent::Kind::exit:
            say("exit");
            exiting = true;
            exiting.notify_all();
            break;
    }
}

struct Orders {
    fw::Host* host;
    guint watch;
};

gboolean on_order(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* orders = static_cast<Orders*>(data);
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status != G_IO_STATUS_NORMAL) {
        g_free(line);
        if (status == G_IO_STATUS_AGAIN) {
            return G_SOURCE_CONTINUE;
        }
        orders->watch = 0;
        return G_SOURCE_REMOVE;
    }
    std::istringstream words(std::string(line, length));
    g_free(line);
    std::string order;
    std::string label;
    std::string event;
    words >> order >> label >> event;
    std::string payload;
    std::getline(words >> std::ws, payload);
    fw::Status done = fw::Status::failure("unknown order");
    if (order == "emit") {
        done = orders->host->emit_to(label, event, payload);
    } else if (order == "show") {
        done = orders->host->show_window(label);
    } else if (order == "hide") {
        done = orders->host->hide_window(label);
    } else if (order == "sync") {
        say("synced");
        return G_SOURCE_CONTINUE;
    }
    say(done.ok() ? "done " + order : "failed " + order + ": " + done.error());
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    fw::HostConfig config =
        host_config(embedded_app_config(), MORVI_FIXTURE_ROOT, embedded_default_icon(),
                    settle_run_folders(process_environment()).folders);
    fw::GtkHost host(std::move(config));
    std::atomic<bool> has_focus{true};
    GlibMainQueue ui_queue;

    register_commands(host, ui_queue);
    host.set_app_menu(fw::Menu{
        "Morvi",
        {fw::MenuItem{"app_settings", "Einstellungen …", true, "Ctrl+,"}, fw::MenuItem::separator(),
         fw::MenuItem{"app_quit", "Morvi beenden", true, "Ctrl+Q"}}});
    host.add_menu_handler([](const std::string& id) { say("menu " + id); });
    host.set_setup([&host, &has_focus] { return setup(host, has_focus); });

    Orders orders{&host, 0};
    GIOChannel* input = g_io_channel_unix_new(0);
    orders.watch = g_io_add_watch(input, G_IO_IN, on_order, &orders);
    const int code = host.run([&host](fw::RunEvent& event) { handle_run_event(host, event); });
    if (orders.watch != 0) {
        g_source_remove(orders.watch);
    }
    g_io_channel_unref(input);
    return code;
}
