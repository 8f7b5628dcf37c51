/*
 * Implements the GTK side of the Host. It runs a GtkApplication whose "startup" sets up the icon,
 * web context, menus and signal sources, and whose first "activate" starts the application. Each
 * window is a record in `windows_`, keyed by label, holding the GTK window and its web view. GTK
 * and WebKit callbacks receive that record's address and forward to the host. Page messages arrive
 * with a reply that is answered at once or by a command. Events for a page that has not finished
 * loading wait in the record until it does.
 */
#include "fw/gtk_host.h"

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

#include <glib-unix.h>

#include "fw/bridge_script.h"
#include "fw/gtk_web_view.h"

namespace morvi::fw {
namespace {

// Returns an empty string when the property is missing or not a string. So a message without
// "kind" gets the "not permitted: " answer.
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

// Holds a page's pending reply until the answer is ready; released on the UI thread.
class PageReply {
  public:
    // Takes its own references, so the reply and context outlive the signal handler that delivered
    // them.
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    // Drops both references on whichever thread releases the last shared owner.
    ~PageReply() {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;

    void answer(const std::string& envelope) {
        JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// Built once, on first use, and reused for every answered drag.
const std::string& null_envelope() {
    static const std::string envelope = reply_envelope(CommandResult::null());
    return envelope;
}

std::string error_envelope(const std::string& message) {
    return reply_envelope(CommandResult::error(message));
}

}  // namespace

GtkHost::GtkHost(HostConfig config) : Host(std::move(config)) {}

// g_source_remove_by_user_data removes one source per call, so it loops until none is left. This
// also catches the signal sources, whose data is `this` as well.
GtkHost::~GtkHost() {
    // An idle drain may still be queued on the main context; it must not reach a dead host.
    while (g_source_remove_by_user_data(this)) {
    }
}

// g_application_run gets no arguments, so GApplication parses none. It blocks until the
// application quits, and its result is the exit status.
int GtkHost::run_loop() {
    if (!g_application_id_is_valid(config().identifier.c_str())) {
        fatal("\"" + config().identifier + "\" is not a valid application id");
        return 1;
    }
    app_ = gtk_application_new(config().identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
    return g_application_run(G_APPLICATION(app_), 0, nullptr);
}

// Does nothing before `run_loop` has made the application or after `teardown` has cleared it.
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
    // `do_create_window` checks `web_context_`, so no window can be built before this point.
    web_context_ = create_web_context(config().asset_root, config().data_dir);
    menus_ = std::make_unique<GtkMenus>([this](const std::string& id) { menu_clicked(id); });
    // SIGTERM and SIGINT both end in `exit(0)`, handled on the main loop rather than in a signal
    // handler.
    terminate_source_ = g_unix_signal_add(SIGTERM, on_terminate, this);
    interrupt_source_ = g_unix_signal_add(SIGINT, on_terminate, this);
    if (const Status menu = menus_->install_app_menu(app_, app_menu()); !menu.ok()) {
        fatal("could not build the application menu: " + menu.error());
    }
}

// Only the first activation starts the application. Each later one, such as another launch with
// the same application id, calls `reopen`.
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

void GtkHost::teardown() {
    // Removed first and zeroed, so that a signal during the rest of the teardown cannot call
    // `exit` again, and the destructor finds nothing of them left.
    for (guint* source : {&terminate_source_, &interrupt_source_}) {
        if (*source != 0) {
            g_source_remove(*source);
            *source = 0;
        }
    }
    if (workers_ != nullptr) {
        // Not immediate, and waiting: tasks already queued still run, and this returns only once
        // every worker has finished.
        g_thread_pool_free(workers_, FALSE, TRUE);
        workers_ = nullptr;
    }
    // The windows are collected first because destroying one fires "destroy", whose handler erases
    // its record from `windows_` while a loop over the map would still be using it.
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
    if (app_ != nullptr) {
        g_object_unref(app_);
        app_ = nullptr;
    }
}

void GtkHost::schedule_drain() {
    // Each call adds its own idle source. `on_drain` returns G_SOURCE_REMOVE, so each runs once,
    // and several calls queue several drains.
    g_idle_add(on_drain, this);
}

void GtkHost::run_on_worker(std::function<void()> work) {
    if (workers_ == nullptr) {
        // The pool is made on first use, with at most 4 shared threads.
        workers_ = g_thread_pool_new(on_worker, this, 4, FALSE, nullptr);
    }
    // The task moves to the heap, and `on_worker` deletes it after running it.
    g_thread_pool_push(workers_, new std::function<void()>(std::move(work)), nullptr);
}

Status GtkHost::do_create_window(const WindowOptions& options) {
    if (web_context_ == nullptr) {
        return Status::failure("windows can be built only once the application has started");
    }
    const AccessList& access = config().access;
    // The record lives on the heap so its address stays the same once it is moved into the map.
    // Every signal handler below holds that address.
    auto record = std::make_unique<Window>();
    Window& window = *record;
    window.host = this;
    window.label = options.label;
    window.window = GTK_WINDOW(gtk_application_window_new(app_));
    window.resizable = options.resizable;
    window.focusable = options.focusable;
    window.view = create_web_view(web_context_, options,
                                  access.allows(options.label, Permission::listen_events),
                                  access.allows(options.label, Permission::start_dragging));
    GtkWindow* gtk_window = window.window;
    // The page is laid out for the whole inner size; the menu model reaches desktops that show
    // application menus themselves, and its accelerators work in every window.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(gtk_window), FALSE);
    gtk_window_set_title(gtk_window, options.title.c_str());
    gtk_window_set_default_size(gtk_window, options.inner_size.width, options.inner_size.height);
    gtk_window_set_resizable(gtk_window, options.resizable);
    // GTK sizes a window the user cannot resize from its content's request, so the page's request
    // fixes the inner size. For a resizable window the minimum size only sets a floor.
    if (!options.resizable) {
        gtk_widget_set_size_request(GTK_WIDGET(window.view), options.inner_size.width,
                                    options.inner_size.height);
    } else if (options.min_inner_size) {
        gtk_widget_set_size_request(GTK_WIDGET(window.view), options.min_inner_size->width,
                                    options.min_inner_size->height);
    }
    gtk_window_set_decorated(gtk_window, options.decorations);
    gtk_window_set_keep_above(gtk_window, options.always_on_top);
    gtk_window_set_accept_focus(gtk_window, options.focusable);
    // The window takes the focus when mapped only when it is both focusable and asked to be
    // focused.
    gtk_window_set_focus_on_map(gtk_window, options.focusable && options.focused);
    if (!options.focusable) {
        // A window that never takes the focus is no place to switch to.
        gtk_window_set_skip_taskbar_hint(gtk_window, TRUE);
        gtk_window_set_skip_pager_hint(gtk_window, TRUE);
    }
    if (options.transparent) {
        // The RGBA visual is used only where the screen offers one. App-paintable keeps GTK from
        // filling the background, so the page's transparent areas stay clear.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_window_get_screen(gtk_window))) {
            gtk_widget_set_visual(GTK_WIDGET(gtk_window), visual);
        }
        gtk_widget_set_app_paintable(GTK_WIDGET(gtk_window), TRUE);
    }
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(window.view));
    gtk_widget_show(GTK_WIDGET(window.view));

    // Each handler gets the record's address, which lets `destroyed` disconnect them all by that
    // data.
    g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), &window);
    g_signal_connect(gtk_window, "notify::is-active", G_CALLBACK(on_active_changed), &window);
    g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), &window);
    g_signal_connect(window.view, "button-press-event", G_CALLBACK(on_button_press), &window);
    g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
    // The detailed signal name means only messages sent to the bridge handler's name arrive here.
    const std::string message_signal =
        std::string("script-message-with-reply-received::") + kBridgeHandler;
    g_signal_connect(webkit_web_view_get_user_content_manager(window.view), message_signal.c_str(),
                     G_CALLBACK(on_script_message), &window);
    // The record is in the map before the page starts loading, so the load callbacks and messages
    // find the window by label.
    windows_.emplace(options.label, std::move(record));

    // Realized while still hidden, so monitor queries and input shapes work before it is shown.
    gtk_widget_realize(GTK_WIDGET(gtk_window));
    webkit_web_view_load_uri(window.view, page_uri(options.page).c_str());
    if (options.visible) {
        if (options.focused && options.focusable) {
            // Presenting raises and focuses the window. A window shown without the focus is only
            // mapped, and one not visible stays realized but unmapped.
            gtk_window_present(gtk_window);
        } else {
            gtk_widget_show(GTK_WIDGET(gtk_window));
        }
    }
    return Status::success();
}

bool GtkHost::window_exists(const std::string& label) const {
    return windows_.contains(label);
}

Status GtkHost::do_show(const std::string& label) {
    gtk_widget_show(GTK_WIDGET(window(label).window));
    return Status::success();
}

Status GtkHost::do_hide(const std::string& label) {
    gtk_widget_hide(GTK_WIDGET(window(label).window));
    return Status::success();
}

Status GtkHost::do_unminimize(const std::string& label) {
    gtk_window_deiconify(window(label).window);
    return Status::success();
}

Status GtkHost::do_focus(const std::string& label) {
    Window& target = window(label);
    // A window that cannot take the focus is refused rather than presented.
    if (!target.focusable) {
        return Status::failure("the window \"" + label + "\" cannot take the focus");
    }
    gtk_window_present(target.window);
    return Status::success();
}

Status GtkHost::do_set_ignore_cursor_events(const std::string& label, bool ignore) {
    GtkWidget* widget = GTK_WIDGET(window(label).window);
    if (ignore) {
        // An empty input shape: every click and scroll goes to the window below.
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(widget, nothing);
        cairo_region_destroy(nothing);
    } else {
        // A null region removes the input shape, so the window takes input over its whole area
        // again.
        gtk_widget_input_shape_combine_region(widget, nullptr);
    }
    return Status::success();
}

bool GtkHost::is_visible(const std::string& label) const {
    // `at` throws std::out_of_range for a label with no window.
    return gtk_widget_get_visible(GTK_WIDGET(windows_.at(label)->window)) != FALSE;
}

bool GtkHost::is_minimized(const std::string& label) const {
    // A window that was never mapped has no GDK window yet, and is not minimised.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(windows_.at(label)->window));
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Status GtkHost::do_set_alpha(const std::string& label, double alpha) {
    gtk_widget_set_opacity(GTK_WIDGET(window(label).window), alpha);
    return Status::success();
}

// GDK gives monitor geometry in logical pixels, and each value is multiplied by the monitor's
// scale. For example, 1920×1080 at scale 2 becomes 3840×2160. The result is empty while the window
// has no GDK window or no monitor is found.
std::optional<Rect> GtkHost::do_current_monitor(const std::string& label) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window(label).window));
    GdkMonitor* monitor = surface == nullptr ? nullptr
                                             : gdk_display_get_monitor_at_window(
                                                   gdk_window_get_display(surface), surface);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return Rect{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

Status GtkHost::do_set_position(const std::string& label, Point physical) {
    Window& target = window(label);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(target.window));
    // Integer division truncates, so a physical x of 1001 at scale 2 moves the window to logical
    // 500.
    gtk_window_move(target.window, physical.x / scale, physical.y / scale);
    return Status::success();
}

Status GtkHost::do_set_size(const std::string& label, Size physical) {
    Window& target = window(label);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(target.window));
    // The floor of 1 keeps small sizes valid: a width of 1 at scale 2 divides to 0 and becomes 1.
    const int width = std::max(1, physical.width / scale);
    const int height = std::max(1, physical.height / scale);
    if (!target.resizable) {
        // GTK sizes a window the user cannot resize from its content's request.
        gtk_widget_set_size_request(GTK_WIDGET(target.view), width, height);
    }
    gtk_window_resize(target.window, width, height);
    return Status::success();
}

Status GtkHost::deliver_event(const std::string& label, const std::string& event,
                              const std::string& payload_json) {
    Window& target = window(label);
    std::string script = event_script(event, payload_json);
    // Events stay queued in arrival order while the page loads. `on_load_changed` clears
    // `page_ready` whenever a new load starts, so events sent during a navigation wait too.
    if (target.page_ready) {
        evaluate(target, script);
    } else {
        target.pending_events.push_back(std::move(script));
    }
    return Status::success();
}

void GtkHost::evaluate(Window& target, const std::string& script) {
    // No callback is given, so the script's result and any error are ignored.
    webkit_web_view_evaluate_javascript(target.view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

Status GtkHost::do_create_tray(const TrayOptions& options) {
    if (!menus_) {
        return Status::failure("the tray can be built only once the application has started");
    }
    // The tray gets the "tray" folder under the data folder.
    return menus_->create_tray(options, config().data_dir + "/tray");
}

Status GtkHost::do_set_menu_item_text(const std::string& id, const std::string& text) {
    // Before startup there are no menus, so the answer is the same as for an unknown id.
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
    // The reply is wrapped before any check, so every path answers it. Being shared, it can travel
    // inside the answer callback to a worker and stay held until that callback is gone.
    auto pending = std::make_shared<PageReply>(reply, jsc_value_get_context(message));
    // Only the application's own pages may talk to the application.
    if (!is_asset_uri(webkit_web_view_get_uri(source.view)) || !jsc_value_is_object(message)) {
        pending->answer(error_envelope("not an application page"));
        return;
    }
    const std::string kind = property_text(message, "kind");
    if (kind == "invoke") {
        invoke_command(source.label, property_text(message, "name"), property_text(message, "args"),
                       [pending](const std::string& envelope) { pending->answer(envelope); });
        return;
    }
    if (kind == "drag" && config().access.allows(source.label, Permission::start_dragging)) {
        // `press_button` stays 0 until the view has seen a press, since GDK numbers buttons from
        // 1. Without a recorded press, nothing moves, but the drag is still answered with null.
        if (source.press_button != 0) {
            gtk_window_begin_move_drag(source.window, static_cast<gint>(source.press_button),
                                       static_cast<gint>(source.press_x),
                                       static_cast<gint>(source.press_y), source.press_time);
        }
        pending->answer(null_envelope());
        return;
    }
    // A drag from a window without the dragging permission also ends here, as "not permitted:
    // drag".
    pending->answer(error_envelope("not permitted: " + kind));
}

void GtkHost::page_loaded(Window& target) {
    target.page_ready = true;
    while (!target.pending_events.empty()) {
        evaluate(target, target.pending_events.front());
        target.pending_events.pop_front();
    }
}

void GtkHost::destroyed(Window& gone) {
    // The label is copied because erasing the record destroys the object `gone` refers to.
    const std::string label = gone.label;
    // Disconnecting first keeps any later signal from reaching the freed record.
    g_signal_handlers_disconnect_by_data(gone.window, &gone);
    g_signal_handlers_disconnect_by_data(gone.view, &gone);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(gone.view),
                                         &gone);
    windows_.erase(label);
    window_destroyed(label);
}

void GtkHost::on_startup(GApplication*, gpointer self) {
    static_cast<GtkHost*>(self)->started();
}

void GtkHost::on_activate(GApplication*, gpointer self) {
    static_cast<GtkHost*>(self)->activated();
}

gboolean GtkHost::on_terminate(gpointer self) {
    static_cast<GtkHost*>(self)->exit(0);
    // The source stays installed, so a repeated signal calls `exit` again until `teardown` removes
    // it.
    return G_SOURCE_CONTINUE;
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
    // Returning TRUE stops GTK's default handler from destroying the window, so a refused close
    // leaves it open.
    return target->host->close_requested(target->label) ? FALSE : TRUE;
}

void GtkHost::on_active_changed(GObject* object, GParamSpec*, gpointer window) {
    auto* target = static_cast<Window*>(window);
    target->host->focus_changed(target->label, gtk_window_is_active(GTK_WINDOW(object)) != FALSE);
}

void GtkHost::on_destroy(GtkWidget*, gpointer window) {
    auto* target = static_cast<Window*>(window);
    target->host->destroyed(*target);
}

gboolean GtkHost::on_button_press(GtkWidget*, GdkEventButton* event, gpointer window) {
    auto* target = static_cast<Window*>(window);
    target->press_button = event->button;
    // Root coordinates, because `gtk_window_begin_move_drag` expects them.
    target->press_x = event->x_root;
    target->press_y = event->y_root;
    target->press_time = event->time;
    // FALSE lets the press go on to the web page.
    return FALSE;
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
    auto* target = static_cast<Window*>(window);
    // Other load events, such as a commit or a redirect, leave `page_ready` as it is.
    if (event == WEBKIT_LOAD_STARTED) {
        target->page_ready = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        target->host->page_loaded(*target);
    }
}

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer window) {
    auto* source = static_cast<Window*>(window);
    source->host->page_message(*source, message, reply);
    // TRUE tells WebKit the reply will be answered, here or later through `PageReply`.
    return TRUE;
}

}  // namespace morvi::fw
