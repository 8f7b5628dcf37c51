#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "fw/access_list.h"
#include "fw/command.h"
#include "fw/events.h"
#include "fw/menu.h"
#include "fw/page_recovery.h"
#include "fw/status.h"
#include "fw/ui_queue.h"
#include "fw/window_options.h"

namespace morvi::fw {

struct HostConfig {
    std::string identifier;              // application id; names the running instance on the bus
    std::string name;                    // product name
    std::vector<WindowOptions> windows;  // built when the application is ready, before setup
    AccessList access;
    std::string asset_root;    // resource path under which the asset keys are found
    std::string default_icon;  // resource path of the default window icon (PNG)
    // The pages' local storage and the web view's other data, with its caches in cache_dir;
    // empty: the web view keeps its data for this run only.
    std::string data_dir;
    std::string cache_dir;
    // With data_dir empty: where the web view's data is stored but may not be changed in this run.
    // The web view then starts from a throwaway copy of the pages' local storage there, so that
    // what the pages stored is read while nothing is written there.
    std::string stored_data_dir;
    // Where the tray icon's image file is written; empty: the image is kept in memory.
    std::string runtime_dir;
};

// The desktop application framework: windows by label hosting embedded pages, page commands and
// events, tray and application menus, run events and the UI thread. The thread that constructs
// the host is the UI thread.
//
// Window, event and menu calls may come from any thread: off the UI thread they wait until the
// UI thread has carried them out, so the UI thread must never wait for a thread that makes them.
// Once the application has stopped they fail without effect.
class Host {
  public:
    explicit Host(HostConfig config);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostConfig& config() const { return config_; }

    // Managed state: one instance per type, reachable from every thread for the host's whole
    // life. A second registration of a type is ignored and returns false.
    template <class T, class... Args>
    bool manage(Args&&... args);
    template <class T>
    T* try_state() const;
    template <class T>
    T& state() const;  // throws std::logic_error when the type was never registered

    // Registration, on the UI thread. A command runs on the UI thread; an asynchronous one runs
    // on a worker thread and answers on the UI thread. A name registers once.
    bool register_command(std::string name, CommandHandler handler);
    bool register_async_command(std::string name, CommandHandler handler);
    void add_menu_handler(MenuHandler handler);
    void set_app_menu(Menu menu);  // installed when the application starts
    // Runs once the configured windows exist; a failure ends the process with code 1.
    void set_setup(std::function<Status()> setup);

    // Runs the event loop until the application exits and returns the exit code. A second launch
    // hands a reopen to the running instance and returns at once. When page commands still run
    // on worker threads after the teardown has waited for them as long as it may, the process
    // ends here with the exit code instead (see end_run).
    int run(RunHandler handler);
    // Asks the application to exit with the code; the request cannot be refused. Any thread.
    void exit(int code);

    Status create_window(const WindowOptions& options);
    bool has_window(const std::string& label);
    // The window's single event handler; replaces an earlier one.
    Status set_window_event_handler(const std::string& label, WindowEventHandler handler);
    Status show_window(const std::string& label);
    Status hide_window(const std::string& label);
    Status unminimize_window(const std::string& label);
    Status focus_window(const std::string& label);
    // Clicks and scrolling pass through the window to whatever lies below.
    Status set_ignore_cursor_events(const std::string& label, bool ignore);
    // Whether the window is shown, and whether it is minimised; none when there is no such
    // window.
    std::optional<bool> window_visible(const std::string& label);
    std::optional<bool> window_minimized(const std::string& label);
    // The opacity of the whole window, 0 to 1 (clamped); without a compositing manager the
    // desktop cannot show it and the window stays opaque.
    Status set_window_alpha(const std::string& label, double alpha);
    // Position and size of the monitor the window is on, in physical pixels.
    std::optional<Rect> current_monitor(const std::string& label);
    Status set_position(const std::string& label, Point physical);
    Status set_size(const std::string& label, Size physical);
    // Whether the window should be kept out of screen captures. X11 has no way to do that, so the
    // flag is kept and nothing is applied.
    Status set_capture_excluded(const std::string& label, bool excluded);
    std::optional<bool> capture_excluded(const std::string& label);

    // Sends the event to the one window; its page's listeners get the payload (a JSON text).
    // Events to one window arrive in the order they were sent.
    Status emit_to(const std::string& label, const std::string& event,
                   const std::string& payload_json);

    // What the window shows in place of its page once the page's web process has ended so often
    // that the page is not loaded again (fw/page_recovery.h); asked for at that moment. Without
    // one the window is left as it is then.
    Status set_page_notice(const std::string& label, std::function<PageNotice()> notice);
    // Runs on the UI thread each time a window's page has finished loading: at start, after the
    // page loaded itself again, and after a page whose web process ended was loaded again.
    // Registration on the UI thread.
    void add_page_load_handler(PageLoadHandler handler);

    Status create_tray(const TrayOptions& options);
    // For items of the tray menu and of the application menu alike.
    Status set_menu_item_text(const std::string& id, const std::string& text);
    Status set_menu_item_enabled(const std::string& id, bool enabled);

    // With the pages' storage in a throwaway copy (HostConfig::stored_data_dir): the folder it was
    // copied from takes files now, so at the end of the run, once the web view has let go of the
    // copy, what the pages keep there is put in place of what they had stored. UI thread.
    void keep_web_data_copy() { web_data_copy_kept_ = true; }

    void post(std::function<void()> task);
    // Runs the task on the UI thread and waits for it; inline when called there. False when the
    // application stopped before the task could run.
    bool run_sync(const std::function<void()>& task);
    bool is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

  protected:
    // Implementation hooks; all but schedule_drain run on the UI thread.
    virtual int run_loop() = 0;  // until stop_loop; a second launch returns its own status
    virtual void stop_loop() = 0;
    // After the exit event: release windows, tray and the rest. False when page commands still
    // run on worker threads that the teardown stopped waiting for.
    virtual bool teardown() = 0;
    virtual void schedule_drain() = 0;  // any thread: call drain_ui_queue on the UI thread soon
    virtual void run_on_worker(std::function<void()> work) = 0;

    virtual Status do_create_window(const WindowOptions& options) = 0;
    virtual bool window_exists(const std::string& label) const = 0;
    virtual std::size_t window_count() const = 0;
    virtual Status do_show(const std::string& label) = 0;
    virtual Status do_hide(const std::string& label) = 0;
    virtual Status do_unminimize(const std::string& label) = 0;
    virtual Status do_focus(const std::string& label) = 0;
    virtual Status do_set_ignore_cursor_events(const std::string& label, bool ignore) = 0;
    virtual bool is_visible(const std::string& label) const = 0;
    virtual bool is_minimized(const std::string& label) const = 0;
    virtual Status do_set_alpha(const std::string& label, double alpha) = 0;
    virtual std::optional<Rect> do_current_monitor(const std::string& label) = 0;
    virtual Status do_set_position(const std::string& label, Point physical) = 0;
    virtual Status do_set_size(const std::string& label, Size physical) = 0;
    virtual Status deliver_event(const std::string& label, const std::string& event,
                                 const std::string& payload_json) = 0;
    virtual Status do_create_tray(const TrayOptions& options) = 0;
    virtual Status do_set_menu_item_text(const std::string& id, const std::string& text) = 0;
    virtual Status do_set_menu_item_enabled(const std::string& id, bool enabled) = 0;
    // Loads the window's page anew, in a new web process.
    virtual void do_reload_page(const std::string& label) = 0;
    virtual void do_show_page_notice(const std::string& label, const PageNotice& notice) = 0;

    // Services for implementations, on the UI thread. run() is begin_run, run_loop, end_run.
    void begin_run(RunHandler handler) { run_handler_ = std::move(handler); }
    // Sends the exit event when the application had started, closes the UI queue (calls waiting
    // for the UI thread fail from then on), then tears down; the exit code. Ends the process
    // when the teardown left page commands running.
    int end_run(int loop_status);
    const Menu& app_menu() const { return app_menu_; }
    bool web_data_copy_kept() const { return web_data_copy_kept_; }
    bool stopping() const { return stopping_; }
    std::size_t drain_ui_queue() { return queue_.drain(); }
    // First activation: builds the configured windows, runs setup, sends ready.
    void start_application();
    void reopen();
    void request_exit(std::optional<int> code);
    // Sends the close request to the window's handler; true when the window may close.
    bool close_requested(const std::string& label);
    void focus_changed(const std::string& label, bool focused);
    // After a window is gone; closing the last one asks to exit without a code.
    void window_destroyed(const std::string& label);
    void menu_clicked(const std::string& id);
    // Reports the message and ends the run with code 1.
    void fatal(const std::string& message);
    // The window's page lost its web process: says so in the log and loads the page again; or,
    // when it keeps losing it, shows the window's page notice in its place and sends the page no
    // events any more.
    void page_process_ended(const std::string& label, PageLoss loss);
    // The window's page has finished loading.
    void page_load_finished(const std::string& label);
    // Answers once, on the UI thread, with the reply envelope; unless the application ends first,
    // and the reply is dropped unanswered (the release rule: fw/gtk/page_reply.h).
    void invoke_command(const std::string& window, const std::string& name, std::string args,
                        std::function<void(const std::string& envelope)> reply);

  private:
    struct Command {
        CommandHandler handler;
        bool async;
    };

    template <class R, class F>
    R on_ui(R stopped, F&& work);
    template <class F>
    Status on_window(const std::string& label, F&& work);
    template <class F>
    std::optional<bool> ask_window(const std::string& label, F&& question);
    bool add_command(std::string name, CommandHandler handler, bool async);
    void fire(RunEvent& event);

    HostConfig config_;
    std::thread::id ui_thread_;
    UiQueue queue_;

    mutable std::mutex state_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

    std::map<std::string, Command> commands_;
    std::vector<MenuHandler> menu_handlers_;
    std::map<std::string, WindowEventHandler> window_handlers_;
    std::map<std::string, bool> capture_excluded_;
    std::map<std::string, PageRecovery> page_recoveries_;
    std::map<std::string, std::function<PageNotice()>> page_notices_;
    std::set<std::string> pages_given_up_;
    std::vector<PageLoadHandler> page_load_handlers_;
    Menu app_menu_;
    std::function<Status()> setup_;
    RunHandler run_handler_;
    bool started_ = false;
    bool stopping_ = false;
    bool web_data_copy_kept_ = false;
    int exit_code_ = 0;
};

template <class T, class... Args>
bool Host::manage(Args&&... args) {
    std::lock_guard lock(state_mutex_);
    if (states_.contains(typeid(T))) {
        return false;
    }
    states_.emplace(typeid(T), std::make_shared<T>(std::forward<Args>(args)...));
    return true;
}

template <class T>
T* Host::try_state() const {
    std::lock_guard lock(state_mutex_);
    const auto found = states_.find(typeid(T));
    return found == states_.end() ? nullptr : static_cast<T*>(found->second.get());
}

template <class T>
T& Host::state() const {
    T* state = try_state<T>();
    if (state == nullptr) {
        throw std::logic_error(std::string("state was never registered: ") + typeid(T).name());
    }
    return *state;
}

}  // namespace morvi::fw
