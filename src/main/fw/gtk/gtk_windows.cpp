#include "fw/gtk/gtk_host.h"

#include <algorithm>
#include <utility>

#include "fw/bridge_script.h"
#include "fw/focus_wrap_script.h"
#include "fw/gtk/gtk_screen_room.h"
#include "fw/gtk/gtk_web_view.h"
#include "fw/gtk/page_notice_widget.h"
#include "overlay/overlay_layer.h"

// The GTK host's windows: building them from their options and the window calls on them.
namespace morvi::fw {

Status GtkHost::do_create_window(const WindowOptions& options) {
    if (web_context_ == nullptr) {
        return Status::failure("windows can be built only once the application has started");
    }
    const AccessList& access = config().access;
    auto record = std::make_unique<Window>();
    Window& window = *record;
    window.host = this;
    window.label = options.label;
    window.page = options.page;
    window.window = GTK_WINDOW(gtk_application_window_new(app_));
    window.resizable = options.resizable;
    window.focusable = options.focusable;
    window.extent = {options.inner_size, options.min_inner_size};
    window.secret = new_page_secret();
    window.view = create_web_view(
        web_context_, options, access.allows(options.label, Permission::listen_events),
        access.allows(options.label, Permission::start_dragging), window.secret, software_gl_);
    GtkWindow* gtk_window = window.window;
    // The page is laid out for the whole inner size; the menu model reaches desktops that show
    // application menus themselves, and its accelerators work in every window.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(gtk_window), FALSE);
    gtk_window_set_title(gtk_window, options.title.c_str());
    gtk_window_set_default_size(gtk_window, options.inner_size.width, options.inner_size.height);
    gtk_window_set_resizable(gtk_window, options.resizable);
    if (!options.resizable) {
        gtk_widget_set_size_request(GTK_WIDGET(window.view), options.inner_size.width,
                                    options.inner_size.height);
    }
    gtk_window_set_decorated(gtk_window, options.decorations);
    gtk_window_set_keep_above(gtk_window, options.always_on_top);
    gtk_window_set_accept_focus(gtk_window, options.focusable);
    gtk_window_set_focus_on_map(gtk_window, options.focusable && options.focused);
    if (!options.focusable) {
        // A window that never takes the focus is no place to switch to.
        gtk_window_set_skip_taskbar_hint(gtk_window, TRUE);
        gtk_window_set_skip_pager_hint(gtk_window, TRUE);
    }
    if (options.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_window_get_screen(gtk_window))) {
            gtk_widget_set_visual(GTK_WIDGET(gtk_window), visual);
        }
        gtk_widget_set_app_paintable(GTK_WIDGET(gtk_window), TRUE);
    }
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(window.view));
    gtk_widget_show(GTK_WIDGET(window.view));

    g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete), &window);
    g_signal_connect(gtk_window, "notify::is-active", G_CALLBACK(on_active_changed), &window);
    g_signal_connect(gtk_window, "focus", G_CALLBACK(on_focus_move), &window);
    g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), &window);
    g_signal_connect(window.view, "button-press-event", G_CALLBACK(on_button_press), &window);
    g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
    g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     &window);
    const std::string message_signal =
        std::string("script-message-with-reply-received::") + kBridgeHandler;
    g_signal_connect(webkit_web_view_get_user_content_manager(window.view), message_signal.c_str(),
                     G_CALLBACK(on_script_message), &window);
    windows_.emplace(options.label, std::move(record));

    const bool overlay = !options.focusable && !options.decorations && options.always_on_top;
    if (overlay && overlay_layer_supported()) {
        // On a Wayland compositor's overlay layer, over the whole output the compositor chooses:
        // a window of its own there would neither stay above nor let clicks through.
        lay_on_overlay_layer(gtk_window);
    }
    // Realized while still hidden, so monitor queries and input shapes work before it is shown.
    gtk_widget_realize(GTK_WIDGET(gtk_window));
    if (options.resizable) {
        // It opens no larger than its monitor has room for; once mapped, its frame is known too.
        fit_to_screen(window);
        g_signal_connect(gtk_window, "map-event", G_CALLBACK(on_map), &window);
    }
    if (overlay) {
        // An overlay: on an X server it lies over everything on its own, placed where it is
        // moved, with no frame, focus or taskbar entry that a window manager would give it.
        gdk_window_set_override_redirect(gtk_widget_get_window(GTK_WIDGET(gtk_window)), TRUE);
    }
    webkit_web_view_load_uri(window.view, page_uri(options.page).c_str());
    if (options.visible) {
        if (options.focused && options.focusable) {
            gtk_window_present(gtk_window);
        } else {
            gtk_widget_show(GTK_WIDGET(gtk_window));
        }
    }
    return Status::success();
}

void GtkHost::fit_to_screen(Window& target) {
    const Size work_area = monitor_work_area(target.window);
    const Size frame = window_frame(target.window);
    const WindowExtent fitted = fit_to_work_area(target.extent, work_area, frame);
    if (fitted.minimum) {
        gtk_widget_set_size_request(GTK_WIDGET(target.view), fitted.minimum->width,
                                    fitted.minimum->height);
    }
    if (!gtk_widget_get_mapped(GTK_WIDGET(target.window))) {
        gtk_window_set_default_size(target.window, fitted.inner.width, fitted.inner.height);
        return;
    }
    // Shown: a size the user chose stays, as far as the screen holds it.
    Size shown;
    gtk_window_get_size(target.window, &shown.width, &shown.height);
    const Size held = fit_to_work_area({shown, std::nullopt}, work_area, frame).inner;
    if (held != shown) {
        gtk_window_resize(target.window, held.width, held.height);
    }
}

gboolean GtkHost::on_map(GtkWidget*, GdkEvent*, gpointer window) {
    auto* target = static_cast<Window*>(window);
    target->host->fit_to_screen(*target);
    return FALSE;
}

// Tab past the page's last control (Shift+Tab past its first) hands the keyboard from the page
// to the window, whose only widget is the page: the focus would rest on nothing, with no ring,
// until the next key. It goes round to the page's first (last) control instead.
gboolean GtkHost::on_focus_move(GtkWidget* widget, GtkDirectionType direction, gpointer window) {
    auto* target = static_cast<Window*>(window);
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    if ((!forward && direction != GTK_DIR_TAB_BACKWARD) ||
        gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(target->view)) {
        return FALSE;
    }
    target->host->evaluate(*target, focus_wrap_script(forward));
    return TRUE;
}

void GtkHost::do_reload_page(const std::string& label) {
    Window& target = window(label);
    webkit_web_view_load_uri(target.view, page_uri(target.page).c_str());
}

void GtkHost::do_show_page_notice(const std::string& label, const PageNotice& notice) {
    Window& target = window(label);
    if (target.notice != nullptr) {
        return;
    }
    target.pending_events.clear();
    // Out of the window, not destroyed: its signals still reach this window's record.
    g_object_ref(target.view);
    gtk_container_remove(GTK_CONTAINER(target.window), GTK_WIDGET(target.view));
    target.notice = page_notice_widget(notice);
    gtk_container_add(GTK_CONTAINER(target.window), target.notice);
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
        gtk_widget_input_shape_combine_region(widget, nullptr);
    }
    return Status::success();
}

bool GtkHost::is_visible(const std::string& label) const {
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
    gtk_window_move(target.window, physical.x / scale, physical.y / scale);
    return Status::success();
}

Status GtkHost::do_set_size(const std::string& label, Size physical) {
    Window& target = window(label);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(target.window));
    const int width = std::max(1, physical.width / scale);
    const int height = std::max(1, physical.height / scale);
    if (!target.resizable) {
        // GTK sizes a window the user cannot resize from its content's request.
        gtk_widget_set_size_request(GTK_WIDGET(target.view), width, height);
    }
    gtk_window_resize(target.window, width, height);
    return Status::success();
}

}  // namespace morvi::fw
