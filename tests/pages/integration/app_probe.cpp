// The application as shipped, with its pages, commands and cue controller, plus orders on stdin
// for the pages' tests under Xvfb: cues requested through the controller with the web renderer,
// and the main window driven as its user and its shell would. Orders and the lines they answer
// on stdout:
//   state          "state cues=<0|1>": whether the main page has switched cues on yet
//   cue <style> [<intensity>]  "shown <revision>" or "failed <text>": a cue held for three
//                  seconds, at intensity 2 unless another is named
//   hide-main      "done hide-main" once the main window is hidden, out of the screen's way
//   show-main      "done show-main"
//   size <w> <h>   "done size": the main window's size
//   move <x> <y>   "done move": the main window's place on the screen
//   control <json> "done control": a "morvi:control" event to the main page, as the menus send
//   run <script>   "value <text>" or "value !<error>": the script's result in the main page, found
//                  through GTK's list of windows since the shell offers no way to run scripts
//   dialog         "dialog <json>" for the message dialog on screen (the camera choice or the
//                  background notice): {"text", "secondary", "items": the camera list's titles,
//                  "buttons": [{"label", "sensitive", "x", "y"}], "drawn"}, each button's centre
//                  on the screen, for a click as its user makes it, and whether the dialog has
//                  drawn itself since it was first asked for; "dialog none" when none is shown
//   page-notice    "page-notice <json>": the texts the main window shows in place of its page, in
//                  order; [] while it shows its page
//   count-from-start  "done count-from-start": from the main page's next load on, its listeners,
//                  timers and animation frame requests are tallied before its own scripts run,
//                  and the Intl formatters it makes are counted; `window.__pageCounts()` then
//                  gives them with its elements and animations
// The first line, "started", comes as soon as the program's own code runs; "ready <language>"
// once the shell is set up, with the language the shell started in: the main page has not told it
// its own yet, which may change it. "page-loaded <window>" comes each time a window's page has
// finished loading.
// With MORVI_PROBE_MOVE_GATE naming a file, a start that is about to move an earlier version's
// folder first makes "<file>.reached" and waits until the file exists: two starts at once, one of
// them held in the middle of the move.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "app/app_config.h"
#include "app/application.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/run_events.h"
#include "app/shell_startup.h"
#include "commands/application_commands.h"
#include "commands/command_table.h"
#include "commands/native_engine_calls.h"
#include "cue/cue_controller.h"
#include "cue/engine_cue_panel.h"
#include "fw/gtk/gtk_host.h"
#include "moment/environment.h"
#include "native/engine_link.h"
#include "state/app_locale.h"

namespace {

using namespace morvi;

fw::GtkHost* host = nullptr;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

WebKitWebView* web_view_in(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        return WEBKIT_WEB_VIEW(widget);
    }
    WebKitWebView* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
            found = web_view_in(GTK_WIDGET(child->data));
        }
        g_list_free(children);
    }
    return found;
}

GtkWidget* main_window() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr && found == nullptr; window = window->next) {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(window->data));
        if (title != nullptr && std::string(title) == "Morvi") {
            found = GTK_WIDGET(window->data);
        }
    }
    g_list_free(windows);
    return found;
}

WebKitWebView* main_web_view() {
    GtkWidget* window = main_window();
    return window == nullptr ? nullptr : web_view_in(window);
}

void collect_label_texts(GtkWidget* widget, nlohmann::json& texts) {
    if (GTK_IS_LABEL(widget)) {
        texts.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    } else if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next) {
            collect_label_texts(GTK_WIDGET(child->data), texts);
        }
        g_list_free(children);
    }
}

void describe_page_notice() {
    nlohmann::json texts = nlohmann::json::array();
    if (GtkWidget* window = main_window(); window != nullptr && web_view_in(window) == nullptr) {
        collect_label_texts(window, texts);
    }
    say("page-notice " + texts.dump());
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
        say(std::string("value !") + (error != nullptr ? error->message : "no result"));
        g_clear_error(&error);
        return;
    }
    gchar* text = jsc_value_to_string(value);
    say(std::string("value ") + (text != nullptr ? text : ""));
    g_free(text);
    g_object_unref(value);
}

void run_script(const std::string& script) {
    WebKitWebView* view = main_web_view();
    if (view == nullptr) {
        say("value !no main page");
        return;
    }
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        on_script_done, nullptr);
}

GtkWidget* shown_message_dialog() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
        auto* widget = GTK_WIDGET(window->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget)) {
            found = widget;
        }
    }
    g_list_free(windows);
    return found;
}

std::string text_property(GtkWidget* widget, const char* name) {
    gchar* value = nullptr;
    g_object_get(widget, name, &value, nullptr);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
}

nlohmann::json combo_items(GtkWidget* dialog) {
    nlohmann::json items = nlohmann::json::array();
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child != nullptr; child = child->next) {
        if (!GTK_IS_COMBO_BOX(child->data)) {
            continue;
        }
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(child->data));
        GtkTreeIter row;
        for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
             valid = gtk_tree_model_iter_next(model, &row)) {
            gchar* title = nullptr;
            gtk_tree_model_get(model, &row, 0, &title, -1);
            items.push_back(title != nullptr ? title : "");
            g_free(title);
        }
    }
    g_list_free(children);
    return items;
}

gboolean note_drawn(GtkWidget* dialog, cairo_t*, gpointer) {
    g_object_set_data(G_OBJECT(dialog), "morvi-probe-drawn", GINT_TO_POINTER(1));
    return FALSE;
}

// Whether the dialog has drawn itself since it was first asked for: a screenshot then shows it.
bool drawn(GtkWidget* dialog) {
    if (g_object_get_data(G_OBJECT(dialog), "morvi-probe-watched") == nullptr) {
        g_object_set_data(G_OBJECT(dialog), "morvi-probe-watched", GINT_TO_POINTER(1));
        g_signal_connect_after(dialog, "draw", G_CALLBACK(note_drawn), nullptr);
        // What it drew before the watch began is not known: it draws once more.
        gtk_widget_queue_draw(dialog);
    }
    return g_object_get_data(G_OBJECT(dialog), "morvi-probe-drawn") != nullptr;
}

void describe_dialog() {
    GtkWidget* dialog = shown_message_dialog();
    if (dialog == nullptr) {
        say("dialog none");
        return;
    }
    nlohmann::json buttons = nlohmann::json::array();
    for (const gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT, GTK_RESPONSE_OK}) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
        if (button == nullptr) {
            continue;
        }
        // A button's allocation lies in the coordinates of the window it is drawn in.
        GtkAllocation place;
        gtk_widget_get_allocation(button, &place);
        gint x = 0;
        gint y = 0;
        gdk_window_get_root_coords(gtk_widget_get_window(button), place.x + place.width / 2,
                                   place.y + place.height / 2, &x, &y);
        buttons.push_back({{"label", gtk_button_get_label(GTK_BUTTON(button))},
                           {"sensitive", gtk_widget_is_sensitive(button) != FALSE},
                           {"x", x},
                           {"y", y}});
    }
    say("dialog " + nlohmann::json{{"text", text_property(dialog, "text")},
                                   {"secondary", text_property(dialog, "secondary-text")},
                                   {"items", combo_items(dialog)},
                                   {"buttons", buttons},
                                   {"drawn", drawn(dialog)}}
                        .dump());
}

// Wraps the page's ways of holding on to work, so that what it still holds can be counted: an
// event listener until it is removed, a timeout until it fires or is cleared, an interval until
// it is cleared, an animation frame request until it runs or is cancelled; and counts the Intl
// formatters it has made.
constexpr char kCountingScript[] = R"js((() => {
  const listeners = new WeakMap();
  let listening = 0;
  const captureOf = (options) => typeof options === 'boolean' ? options : !!(options && options.capture);
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (listener) {
      const key = type + '|' + captureOf(options);
      const byKey = listeners.get(this) || new Map();
      listeners.set(this, byKey);
      const set = byKey.get(key) || new Set();
      byKey.set(key, set);
      if (!set.has(listener)) {
        set.add(listener);
        listening += 1;
      }
    }
    return add.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    const set = listeners.get(this)?.get(type + '|' + captureOf(options));
    if (set && set.delete(listener)) {
      listening -= 1;
    }
    return remove.call(this, type, listener, options);
  };
  const pending = (start, stop, repeats) => {
    const ids = new Set();
    window[start] = ((original) => function (callback, ...rest) {
      if (typeof callback !== 'function') {
        return original.call(window, callback, ...rest);
      }
      const id = original.call(window, function (...args) {
        if (!repeats) {
          ids.delete(id);
        }
        return callback.apply(this, args);
      }, ...rest);
      ids.add(id);
      return id;
    })(window[start]);
    window[stop] = ((original) => function (id) {
      ids.delete(id);
      return original.call(window, id);
    })(window[stop]);
    return ids;
  };
  const timeouts = pending('setTimeout', 'clearTimeout', false);
  const intervals = pending('setInterval', 'clearInterval', true);
  const frames = pending('requestAnimationFrame', 'cancelAnimationFrame', false);
  // Every Intl object made, with or without new: each holds ICU memory that the collector does
  // not count, so one made at every poll piles up.
  let formatters = 0;
  for (const name of Object.getOwnPropertyNames(Intl)) {
    if (typeof Intl[name] === 'function' && /^[A-Z]/.test(name)) {
      Intl[name] = new Proxy(Intl[name], {
        construct(target, args, newTarget) {
          formatters += 1;
          return Reflect.construct(target, args, newTarget);
        },
        apply(target, self, args) {
          formatters += 1;
          return Reflect.apply(target, self, args);
        },
      });
    }
  }
  window.__pageCounts = () => ({
    listeners: listening, timeouts: timeouts.size, intervals: intervals.size, frames: frames.size,
    formatters,
    elements: document.getElementsByTagName('*').length,
    animations: document.getAnimations().length,
  });
})();)js";

void count_from_start() {
    WebKitWebView* view = main_web_view();
    if (view == nullptr) {
        say("failed no main page");
        return;
    }
    WebKitUserScript* counting =
        webkit_user_script_new(kCountingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                           counting);
    webkit_user_script_unref(counting);
    say("done count-from-start");
}

void say_done(const std::string& order, const fw::Status& status) {
    say(status.ok() ? "done " + order : "failed " + status.error());
}

// Runs on the UI thread, where the main loop watches stdin.
void obey(const std::string& line) {
    std::istringstream words(line);
    std::string order;
    words >> order;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (order == "run") {
        run_script(rest);
        return;
    }
    if (order == "dialog") {
        describe_dialog();
        return;
    }
    if (order == "page-notice") {
        describe_page_notice();
        return;
    }
    if (order == "count-from-start") {
        count_from_start();
        return;
    }
    if (order == "control") {
        say_done(order, host->emit_to("main", "morvi:control", rest));
        return;
    }
    if (order == "show-main") {
        say_done(order, host->show_window("main"));
        return;
    }
    if (order == "size") {
        fw::Size size;
        std::istringstream(rest) >> size.width >> size.height;
        say_done(order, host->set_size("main", size));
        return;
    }
    if (order == "move") {
        fw::Point place;
        std::istringstream(rest) >> place.x >> place.y;
        say_done(order, host->set_position("main", place));
        return;
    }
    std::istringstream cue_words(rest);
    std::string style;
    int intensity = 0;
    cue_words >> style;
    if (!(cue_words >> intensity)) {
        intensity = 2;
    }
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
        // Held for three seconds: long enough for a web process on a busy machine to draw it.
        const fw::Status shown = cues.display_visual_hint(
            style, static_cast<std::uint8_t>(std::clamp(intensity, 0, 255)), false, 3000);
        say(shown.ok() ? "shown " + std::to_string(cues.state().revision.load())
                       : "failed " + shown.error());
    } else if (order == "hide-main") {
        say_done(order, host->hide_window("main"));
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

// Holds the move until the test opens the gate; no gate, no wait.
void wait_at_move_gate() {
    const char* gate = std::getenv("MORVI_PROBE_MOVE_GATE");
    if (gate == nullptr) {
        return;
    }
    std::ofstream(std::string(gate) + ".reached") << "waiting\n";
    // A generous limit only against a test that never opens the gate.
    for (int waited = 0; !std::filesystem::exists(gate) && waited < 6000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main() {
    // The ending signals are held from before main on, as in the shipped program: it runs on the
    // same host.
    say("started");
    const Environment environment = process_environment();
    const ApplicationStart start = start_application(environment, wait_at_move_gate);
    try {
        host = new_application_host(start.folders, embedded_asset_root());
    } catch (const std::exception& failure) {
        std::cerr << "probe: " << failure.what() << '\n';
        return 1;
    }
    // The running application's whole shell, as the shipped program registers it.
    const EngineLink engine =
        register_application(*host, environment, start, std::chrono::steady_clock::now());

    host->add_page_load_handler([](const std::string& window) { say("page-loaded " + window); });
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN, on_order, nullptr);
    return host->run([&engine](fw::RunEvent& event) {
        if (event.kind == fw::RunEvent::Kind::ready) {
            say("ready " + host->state<AppLocale>().code.get());
        }
        handle_run_event(*host, event, engine);
    });
}
