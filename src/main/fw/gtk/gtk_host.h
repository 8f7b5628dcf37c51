#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "fw/gtk/gtk_menus.h"
#include "fw/gtk/web_data_copy.h"
#include "fw/host.h"
#include "fw/window_fit.h"

namespace morvi::fw {

// The host on GTK 3, WebKitGTK and AppIndicator. One instance per process, built on the thread
// that runs main(). A GtkApplication keeps the process single: a second launch activates the
// running instance over the session bus (a reopen there) and ends.
class GtkHost final : public Host {
  public:
    explicit GtkHost(HostConfig config);
    ~GtkHost() override;

  protected:
    int run_loop() override;
    void stop_loop() override;
    bool teardown() override;
    void schedule_drain() override;
    void run_on_worker(std::function<void()> work) override;

    Status do_create_window(const WindowOptions& options) override;
    bool window_exists(const std::string& label) const override;
    std::size_t window_count() const override { return windows_.size(); }
    Status do_show(const std::string& label) override;
    Status do_hide(const std::string& label) override;
    Status do_unminimize(const std::string& label) override;
    Status do_focus(const std::string& label) override;
    Status do_set_ignore_cursor_events(const std::string& label, bool ignore) override;
    bool is_visible(const std::string& label) const override;
    bool is_minimized(const std::string& label) const override;
    Status do_set_alpha(const std::string& label, double alpha) override;
    std::optional<Rect> do_current_monitor(const std::string& label) override;
    Status do_set_position(const std::string& label, Point physical) override;
    Status do_set_size(const std::string& label, Size physical) override;
    Status deliver_event(const std::string& label, const std::string& event,
                         const std::string& payload_json) override;
    Status do_create_tray(const TrayOptions& options) override;
    Status do_set_menu_item_text(const std::string& id, const std::string& text) override;
    Status do_set_menu_item_enabled(const std::string& id, bool enabled) override;
    void do_reload_page(const std::string& label) override;
    void do_show_page_notice(const std::string& label, const PageNotice& notice) override;

  private:
    struct Window {
        GtkHost* host;
        std::string label;
        std::string page;  // the only page the window shows and answers, e.g. "index.html"
        GtkWindow* window;
        WebKitWebView* view;
        // Known to the bridge script of this window's application pages only; a message without
        // it comes from some other frame.
        std::string secret;
        bool resizable;
        bool focusable;
        // The configured opening size and minimum, which each screen may shrink.
        WindowExtent extent;
        // Events wait here while a page loads: its listeners exist once it has loaded.
        bool page_ready = false;
        std::deque<std::string> pending_events;
        // Shown in place of the page once the page is not loaded again; the web view is then
        // held aside, out of the window, until the window goes.
        GtkWidget* notice = nullptr;
        // The last mouse button press in the page, which a window drag continues.
        guint press_button = 0;
        double press_x = 0;
        double press_y = 0;
        guint32 press_time = 0;
    };

    Window& window(const std::string& label) { return *windows_.at(label); }
    void started();
    void activated();
    void page_message(Window& window, JSCValue* message, WebKitScriptMessageReply* reply);
    void evaluate(Window& window, const std::string& script);
    void page_loaded(Window& window);
    void destroyed(Window& window);
    // The window's minimum and, before it is shown, its opening size, within its monitor's room.
    void fit_to_screen(Window& window);
    // Waits until the page commands running on worker threads have finished, until the deadline
    // at most; false when some still run then.
    bool finish_workers(std::chrono::steady_clock::time_point deadline);

    static void on_startup(GApplication* app, gpointer self);
    static void on_activate(GApplication* app, gpointer self);
    static gboolean on_drain(gpointer self);
    static gboolean on_patience_over(gpointer over);
    static void on_worker(gpointer work, gpointer self);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer window);
    static void on_active_changed(GObject* object, GParamSpec* property, gpointer window);
    static gboolean on_focus_move(GtkWidget* widget, GtkDirectionType direction, gpointer window);
    static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer window);
    static void on_destroy(GtkWidget* widget, gpointer window);
    static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer window);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason,
                                          gpointer window);
    static gboolean on_script_message(WebKitUserContentManager* content, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer window);

    GtkApplication* app_ = nullptr;
    bool activated_ = false;
    // Whether this thread holds the main context for the run (fw/gtk/page_reply.h).
    bool context_held_ = false;
    WebKitWebContext* web_context_ = nullptr;
    // The web view's data for this run when the data folder takes no files.
    std::unique_ptr<WebDataCopy> web_data_copy_;
    // Asked once at start-up: the web views are drawn without compositing where it is true.
    bool software_gl_ = false;
    std::map<std::string, std::unique_ptr<Window>> windows_;
    std::unique_ptr<GtkMenus> menus_;
    GThreadPool* workers_ = nullptr;
    bool workers_closed_ = false;
};

}  // namespace morvi::fw
