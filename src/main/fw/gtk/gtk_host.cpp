#include "fw/gtk/gtk_host.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "fw/bridge_script.h"
#include "fw/gtk/child_processes.h"
#include "fw/gtk/ending_signals.h"
#include "fw/gtk/gl_rendering.h"
#include "fw/gtk/gtk_web_view.h"
#include "fw/gtk/page_reply.h"
#include "fw/log.h"
#include "fw/page_policy.h"

namespace morvi::fw {
namespace {

std::string property_text(JSCValue* message, const char* name) {
    JSCValue* value = jsc_value_object_get_property(message, name);
    std::string text;
    if (jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    g_object_unref(value);
    return text;
}

// How long the end of the run waits in all for what still runs, once what the run holds is
// stored: page commands on worker threads and WebKit's processes. One blocked for good (a
// camera hanging in its driver, a process stopped or stuck) must not keep an invisible process
// alive.
constexpr std::chrono::milliseconds kEndPatience{3000};

// The programs of the processes WebKit starts for the web views.
const std::vector<std::string> kWebKitPrograms{"WebKitWebProcess", "WebKitNetworkProcess"};

std::string webkit_process_name(const std::string& program) {
    if (program == "WebKitWebProcess") {
        return "WebKit's web process";
    }
    if (program == "WebKitNetworkProcess") {
        return "WebKit's network process";
    }
    return program;
}

const std::string& null_envelope() {
    static const std::string envelope = reply_envelope(CommandResult::null());
    return envelope;
}

std::string error_envelope(const std::string& message) {
    return reply_envelope(CommandResult::error(message));
}

// A program whose application runs on this host ends on the ending signals as a quit does, from
// its first instruction on. They are held before the constructors of its shared libraries run:
// some of those start threads (WebKit's allocator does), a signal sent to the process may land on
// any thread, and on one that started before the hold it would take its default action. Only an
// executable's pre-initialisation comes that early; this file is linked into every program that
// runs a host, and only into those.
void hold_ending_signals_before_the_libraries(int, char**, char**) {
    hold_ending_signals();
}
[[gnu::used, gnu::section(".preinit_array")]] void (*hold_before_the_libraries)(
    int, char**, char**) = hold_ending_signals_before_the_libraries;

}  // namespace

GtkHost::GtkHost(HostConfig config) : Host(std::move(config)) {}

GtkHost::~GtkHost() {
    on_ending_signal(nullptr);
    // An idle drain may still be queued on the main context; it must not reach a dead host.
    while (g_source_remove_by_user_data(this)) {
    }
}

int GtkHost::run_loop() {
    if (!g_application_id_is_valid(config().identifier.c_str())) {
        fatal("\"" + config().identifier + "\" is not a valid application id");
        return 1;
    }
    // Held until the teardown has ended, for the page replies' release (fw/gtk/page_reply.h); the
    // loop takes it again on top while it runs.
    context_held_ = g_main_context_acquire(nullptr) != FALSE;
    // Each saves what the run holds and ends it with code 0, as a quit does.
    catch_ending_signals();
    on_ending_signal([this] { exit(0); });
    app_ = gtk_application_new(config().identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
    return g_application_run(G_APPLICATION(app_), 0, nullptr);
}

void GtkHost::stop_loop() {
    if (app_ != nullptr) {
        g_application_quit(G_APPLICATION(app_));
    }
}

void GtkHost::started() {
    // The application lives on in the tray while no window is shown.
    g_application_hold(G_APPLICATION(app_));
    g_set_application_name(config().name.c_str());
    if (!config().default_icon.empty()) {
        if (GdkPixbuf* icon =
                gdk_pixbuf_new_from_resource(config().default_icon.c_str(), nullptr)) {
            gtk_window_set_default_icon(icon);
            g_object_unref(icon);
        }
    }
    std::string data_dir = config().data_dir;
    std::string cache_dir = config().cache_dir;
    if (data_dir.empty() && !config().stored_data_dir.empty()) {
        web_data_copy_ = std::make_unique<WebDataCopy>(
            config().stored_data_dir,
            config().runtime_dir.empty() ? g_get_tmp_dir() : config().runtime_dir);
        if (!web_data_copy_->path().empty()) {
            data_dir = web_data_copy_->path().string();
            cache_dir = (web_data_copy_->path() / "cache").string();
        }
    }
    web_context_ = create_web_context(config().asset_root, data_dir, cache_dir);
    software_gl_ = gl_draws_in_software(gdk_display_get_default());
    menus_ = std::make_unique<GtkMenus>([this](const std::string& id) { menu_clicked(id); });
    if (const Status menu = menus_->install_app_menu(app_, app_menu()); !menu.ok()) {
        fatal("could not build the application menu: " + menu.error());
    }
}

void GtkHost::activated() {
    if (stopping()) {
        return;
    }
    if (activated_) {
        reopen();
        return;
    }
    activated_ = true;
    start_application();
}

bool GtkHost::teardown() {
    // The ending signals stay caught: a second one while the end waits changes nothing.
    const auto deadline = std::chrono::steady_clock::now() + kEndPatience;
    const bool workers_finished = finish_workers(deadline);
    std::vector<GtkWindow*> open;
    for (const auto& [label, window] : windows_) {
        open.push_back(window->window);
    }
    for (GtkWindow* window : open) {
        gtk_widget_destroy(GTK_WIDGET(window));
    }
    menus_.reset();
    if (web_context_ != nullptr) {
        g_object_unref(web_context_);
        web_context_ = nullptr;
    }
    // WebKit's processes end on their own once the web views and the web context are gone, the
    // network process after writing the pages' storage. One stopped (by a debugger, or a session
    // frozen) or stuck never does, and would stay behind with its memory; the network process
    // would also write into the storage copy behind its removal.
    const auto turn_main_loop = [] {
        bool over = false;
        g_timeout_add(20, on_patience_over, &over);
        while (!over) {
            g_main_context_iteration(nullptr, TRUE);
        }
    };
    for (const KilledChild& killed : end_children(kWebKitPrograms, deadline, turn_main_loop)) {
        log_line(webkit_process_name(killed.program) + " (" + std::to_string(killed.pid) +
                 (killed.stopped ? ", stopped" : "") + ") had not ended " +
                 std::to_string(kEndPatience.count()) + " ms after the end began; it was killed");
    }
    // Only now, with the network process gone, has the copy all that the pages stored.
    if (web_data_copy_ != nullptr && web_data_copy_kept()) {
        if (const std::optional<std::string> note = web_data_copy_->put_back()) {
            log_line(*note);
        }
    }
    web_data_copy_.reset();
    if (app_ != nullptr) {
        g_object_unref(app_);
        app_ = nullptr;
    }
    // What lived there only while the application ran is gone (the tray icon's image with the
    // menus, the pages' storage copy); the folder goes too unless another run keeps something in
    // it.
    if (!config().runtime_dir.empty()) {
        (void)rmdir(config().runtime_dir.c_str());
    }
    // A worker still running keeps the context away from itself until the process ends.
    if (context_held_ && workers_finished) {
        g_main_context_release(nullptr);
        context_held_ = false;
    }
    return workers_finished;
}

void GtkHost::schedule_drain() {
    g_idle_add(on_drain, this);
}

bool GtkHost::finish_workers(std::chrono::steady_clock::time_point deadline) {
    if (workers_ == nullptr) {
        return true;
    }
    workers_closed_ = true;
    if (g_thread_pool_get_num_threads(workers_) == 0 && g_thread_pool_unprocessed(workers_) == 0) {
        g_thread_pool_free(workers_, FALSE, TRUE);
        workers_ = nullptr;
        return true;
    }
    // A worker may be waiting for the UI thread, where the engine answers some of its calls: the
    // main context goes on turning while the workers finish, or each would wait for the other for
    // good. It also runs the releases of the page replies the workers drop meanwhile
    // (fw/gtk/page_reply.h). Shared with the waiter, which outlives this call when the patience
    // runs out.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread waiter([workers = workers_, finished] {
        g_thread_pool_free(workers, FALSE, TRUE);
        *finished = true;
        g_main_context_wakeup(nullptr);
    });
    workers_ = nullptr;
    bool patience_over = false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(
        deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
    const guint patience =
        g_timeout_add(static_cast<guint>(left.count()), on_patience_over, &patience_over);
    while (!*finished && !patience_over) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!patience_over) {
        g_source_remove(patience);
    }
    if (*finished) {
        waiter.join();
        return true;
    }
    // The pool is left to the waiter and to its workers; the run's end makes sure the process
    // ends before they could reach anything of it.
    waiter.detach();
    log_line("a page command was still running " + std::to_string(kEndPatience.count()) +
             " ms after the end began; the application ends without waiting for it");
    return false;
}

void GtkHost::run_on_worker(std::function<void()> work) {
    if (workers_closed_) {
        return;  // the application is ending: the page that asked goes with it
    }
    if (workers_ == nullptr) {
        workers_ = g_thread_pool_new(on_worker, this, 4, FALSE, nullptr);
    }
    g_thread_pool_push(workers_, new std::function<void()>(std::move(work)), nullptr);
}

Status GtkHost::deliver_event(const std::string& label, const std::string& event,
                              const std::string& payload_json) {
    Window& target = window(label);
    std::string script = event_script(event, payload_json);
    if (target.page_ready) {
        evaluate(target, script);
    } else {
        target.pending_events.push_back(std::move(script));
    }
    return Status::success();
}

void GtkHost::evaluate(Window& target, const std::string& script) {
    webkit_web_view_evaluate_javascript(target.view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

Status GtkHost::do_create_tray(const TrayOptions& options) {
    if (!menus_) {
        return Status::failure("the tray can be built only once the application has started");
    }
    return menus_->create_tray(options, config().runtime_dir);
}

Status GtkHost::do_set_menu_item_text(const std::string& id, const std::string& text) {
    if (!menus_) {
        return Status::failure("no menu item with the id \"" + id + "\"");
    }
    return menus_->set_text(id, text);
}

Status GtkHost::do_set_menu_item_enabled(const std::string& id, bool enabled) {
    if (!menus_) {
        return Status::failure("no menu item with the id \"" + id + "\"");
    }
    return menus_->set_enabled(id, enabled);
}

void GtkHost::page_message(Window& source, JSCValue* message, WebKitScriptMessageReply* reply) {
    auto pending = std::make_shared<PageReply>(reply, jsc_value_get_context(message));
    // Only the top frame of the window's own page may talk to the application: every frame
    // reaches the message handler, but only that frame's bridge script knows the secret.
    const char* address = webkit_web_view_get_uri(source.view);
    if (!jsc_value_is_object(message) ||
        !same_secret(property_text(message, "secret"), source.secret) || address == nullptr ||
        !is_own_page(address, source.page)) {
        pending->answer(error_envelope("not an application page"));
        return;
    }
    const std::string kind = property_text(message, "kind");
    if (kind == "invoke") {
        const std::optional<std::string> name = command_name(property_text(message, "name"));
        if (!name) {
            pending->answer(error_envelope("command name is not valid text"));
            return;
        }
        invoke_command(source.label, *name, property_text(message, "args"),
                       [pending](const std::string& envelope) { pending->answer(envelope); });
        return;
    }
    if (kind == "drag" && config().access.allows(source.label, Permission::start_dragging)) {
        if (source.press_button != 0) {
            gtk_window_begin_move_drag(source.window, static_cast<gint>(source.press_button),
                                       static_cast<gint>(source.press_x),
                                       static_cast<gint>(source.press_y), source.press_time);
        }
        pending->answer(null_envelope());
        return;
    }
    pending->answer(error_envelope("not permitted: " + kind));
}

void GtkHost::page_loaded(Window& target) {
    target.page_ready = true;
    while (!target.pending_events.empty()) {
        evaluate(target, target.pending_events.front());
        target.pending_events.pop_front();
    }
    page_load_finished(target.label);
}

void GtkHost::destroyed(Window& gone) {
    const std::string label = gone.label;
    g_signal_handlers_disconnect_by_data(gone.window, &gone);
    g_signal_handlers_disconnect_by_data(gone.view, &gone);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(gone.view),
                                         &gone);
    if (gone.notice != nullptr) {
        // Held aside, out of the window: the window's end does not take it along.
        g_object_unref(gone.view);
    }
    windows_.erase(label);
    window_destroyed(label);
}

void GtkHost::on_startup(GApplication*, gpointer self) {
    static_cast<GtkHost*>(self)->started();
}

void GtkHost::on_activate(GApplication*, gpointer self) {
    static_cast<GtkHost*>(self)->activated();
}

gboolean GtkHost::on_patience_over(gpointer over) {
    *static_cast<bool*>(over) = true;
    return G_SOURCE_REMOVE;
}

gboolean GtkHost::on_drain(gpointer self) {
    static_cast<GtkHost*>(self)->drain_ui_queue();
    return G_SOURCE_REMOVE;
}

void GtkHost::on_worker(gpointer work, gpointer) {
    auto* task = static_cast<std::function<void()>*>(work);
    (*task)();
    delete task;
}

gboolean GtkHost::on_delete(GtkWidget*, GdkEvent*, gpointer window) {
    auto* target = static_cast<Window*>(window);
    return target->host->close_requested(target->label) ? FALSE : TRUE;
}

void GtkHost::on_active_changed(GObject* object, GParamSpec*, gpointer window) {
    auto* target = static_cast<Window*>(window);
    const bool active = gtk_window_is_active(GTK_WINDOW(object)) != FALSE;
    if (active && target->notice == nullptr) {
        // The keyboard belongs to the page again, also after a dialog had the window's focus.
        gtk_widget_grab_focus(GTK_WIDGET(target->view));
    }
    target->host->focus_changed(target->label, active);
}

void GtkHost::on_destroy(GtkWidget*, gpointer window) {
    auto* target = static_cast<Window*>(window);
    target->host->destroyed(*target);
}

gboolean GtkHost::on_button_press(GtkWidget*, GdkEventButton* event, gpointer window) {
    auto* target = static_cast<Window*>(window);
    target->press_button = event->button;
    target->press_x = event->x_root;
    target->press_y = event->y_root;
    target->press_time = event->time;
    return FALSE;
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
    auto* target = static_cast<Window*>(window);
    if (event == WEBKIT_LOAD_STARTED) {
        target->page_ready = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        target->host->page_loaded(*target);
    }
}

void GtkHost::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer window) {
    auto* target = static_cast<Window*>(window);
    // Its listeners went with it: events wait for the page loaded anew.
    target->page_ready = false;
    PageLoss loss = PageLoss::crashed;
    if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
        loss = PageLoss::memory_limit;
    } else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        loss = PageLoss::ended;
    }
    target->host->page_process_ended(target->label, loss);
}

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer window) {
    auto* source = static_cast<Window*>(window);
    source->host->page_message(*source, message, reply);
    return TRUE;
}

}  // namespace morvi::fw
