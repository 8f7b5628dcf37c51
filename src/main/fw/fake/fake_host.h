#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fw/host.h"

namespace morvi::fw {

// A host without a display for tests. The test thread is the UI thread: it starts the
// application, pumps the tasks posted to the UI thread and plays the user, the pages and the
// system (closing windows, focus changes, menu clicks, second launches). Asynchronous commands
// run on real worker threads. Monitors use a scale factor of 1.
class FakeHost final : public Host {
  public:
    struct Window {
        WindowOptions options;
        bool visible = false;
        bool minimized = false;
        bool focused = false;
        bool ignores_cursor = false;
        double alpha = 1.0;
        std::optional<Point> position;
        Size size;
        std::optional<Rect> monitor;
        std::vector<std::pair<std::string, std::string>> events;  // event name, payload
        int page_loads = 1;  // its page loaded at its making, and each time it was loaded anew
        std::optional<PageNotice> page_notice;  // shown in place of the page
    };

    explicit FakeHost(HostConfig config = {});
    ~FakeHost() override;

    // The event loop becomes ready: configured windows, setup, ready.
    void start(RunHandler handler = {});
    // Runs the tasks posted to the UI thread so far; how many ran.
    std::size_t pump();
    // Pumps, waiting for posted tasks, until done() holds.
    void pump_until(const std::function<bool()>& done);
    bool loop_stopped() const { return loop_stopped_; }
    // Ends the run the way the event loop ending would: exit event, teardown; the exit code.
    int finish() { return end_run(0); }

    // A page in the window calls the command; pumps until the answer and returns the envelope.
    std::string invoke(const std::string& label, const std::string& name, const std::string& args);
    // The user or the system asks to close the window; true when it closed.
    bool request_close(const std::string& label);
    void change_focus(const std::string& label, bool focused);
    void minimize(const std::string& label);
    void click_menu_item(const std::string& id);
    void launch_again() { reopen(); }
    void place_on_monitor(const std::string& label, std::optional<Rect> monitor);
    // The window's page loses its web process, as a crash or a kill makes it.
    void lose_page_process(const std::string& label, PageLoss loss) {
        page_process_ended(label, loss);
    }
    // The window's page has finished loading.
    void finish_page_load(const std::string& label) { page_load_finished(label); }

    const Window* window(const std::string& label) const;
    const std::optional<TrayOptions>& tray() const { return tray_; }
    const MenuItem* menu_item(const std::string& id) const;

  protected:
    int run_loop() override;
    void stop_loop() override { loop_stopped_ = true; }
    bool teardown() override;  // the workers are joined when the host goes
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
    void become_ready();
    Status add_menu_items(const std::vector<MenuItem>& items);
    MenuItem* find_menu_item(const std::string& id);

    std::map<std::string, Window> windows_;
    std::optional<TrayOptions> tray_;
    std::map<std::string, MenuItem> menu_items_;
    bool loop_stopped_ = false;

    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool drain_scheduled_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace morvi::fw
