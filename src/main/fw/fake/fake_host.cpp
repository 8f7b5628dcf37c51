/*
 * Implements the headless test host: windows, the tray and menu items live in maps keyed by label
 * or id, and each Host hook records its effect there instead of touching a display. The test
 * thread is the UI thread: start or run_loop makes the application ready, and pump drains the UI
 * queue. pump_until sleeps on a condition variable that schedule_drain signals from any thread.
 * The test-facing methods play the user, page or system by calling Host's notifiers, and worker
 * threads run asynchronous work until the destructor joins them.
 */
#include "fw/fake/fake_host.h"

#include <stdexcept>

namespace morvi::fw {
namespace {

Status unknown_item(const std::string& id) {
    return Status::failure("no menu item with the id \"" + id + "\"");
}

}  // namespace

FakeHost::FakeHost(HostConfig config) : Host(std::move(config)) {}

// Waits for every worker started by run_on_worker, so destruction blocks until all asynchronous
// work has returned.
FakeHost::~FakeHost() {
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

// Readies the application without entering a loop, so the test thread gets control back and drives
// it by pumping.
void FakeHost::start(RunHandler handler) {
    begin_run(std::move(handler));
    become_ready();
}

// Pumps until stop_loop sets loop_stopped_; the exit code is always 0.
int FakeHost::run_loop() {
    become_ready();
    pump_until([this] { return loop_stopped_; });
    return 0;
}

void FakeHost::become_ready() {
    // App menu items are registered before the application starts; a duplicate id is a
    // configuration mistake, so it throws instead of returning a status.
    if (const Status menu = add_menu_items(app_menu().items); !menu.ok()) {
        throw std::logic_error(menu.error());
    }
    start_application();
}

std::size_t FakeHost::pump() {
    {
        std::lock_guard lock(wake_mutex_);
        // The flag is cleared before draining, so a task posted during the drain sets it again and
        // the next wait returns at once instead of sleeping through it.
        drain_scheduled_ = false;
    }
    return drain_ui_queue();
}

void FakeHost::pump_until(const std::function<bool()>& done) {
    pump();
    while (!done()) {
        {
            std::unique_lock lock(wake_mutex_);
            // The predicate covers spurious wake-ups and a notify sent before the wait began.
            wake_.wait(lock, [this] { return drain_scheduled_; });
        }
        pump();
    }
}

void FakeHost::schedule_drain() {
    {
        std::lock_guard lock(wake_mutex_);
        drain_scheduled_ = true;
    }
    wake_.notify_all();
}

void FakeHost::run_on_worker(std::function<void()> work) {
    workers_.emplace_back(std::move(work));
}

bool FakeHost::teardown() {
    windows_.clear();
    return true;
}

std::string FakeHost::invoke(const std::string& label, const std::string& name,
                             const std::string& args) {
    std::optional<std::string> answer;
    // The callback stores the envelope; pump_until keeps pumping until it has been set, however
    // many posted tasks that takes.
    invoke_command(label, name, args,
                   [&answer](const std::string& envelope) { answer = envelope; });
    pump_until([&answer] { return answer.has_value(); });
    return *answer;
}

bool FakeHost::request_close(const std::string& label) {
    // An unknown label answers false without notifying; close_requested answering false means a
    // handler kept the window.
    if (!windows_.contains(label) || !close_requested(label)) {
        return false;
    }
    // Erased before window_destroyed is notified, so handlers already see the window gone.
    windows_.erase(label);
    window_destroyed(label);
    return true;
}

void FakeHost::change_focus(const std::string& label, bool focused) {
    const auto found = windows_.find(label);
    if (found == windows_.end()) {
        return;
    }
    found->second.focused = focused;
    focus_changed(label, focused);
}

void FakeHost::minimize(const std::string& label) {
    // Unknown labels throw std::out_of_range; losing focus here sends no focus_changed
    // notification.
    Window& window = windows_.at(label);
    window.minimized = true;
    window.focused = false;
}

void FakeHost::click_menu_item(const std::string& id) {
    menu_clicked(id);
}

void FakeHost::place_on_monitor(const std::string& label, std::optional<Rect> monitor) {
    windows_.at(label).monitor = monitor;
}

const FakeHost::Window* FakeHost::window(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : &found->second;
}

const MenuItem* FakeHost::menu_item(const std::string& id) const {
    const auto found = menu_items_.find(id);
    return found == menu_items_.end() ? nullptr : &found->second;
}

MenuItem* FakeHost::find_menu_item(const std::string& id) {
    const auto found = menu_items_.find(id);
    return found == menu_items_.end() ? nullptr : &found->second;
}

Status FakeHost::add_menu_items(const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.is_separator()) {
            continue;
        }
        // Separators carry no id and are skipped; on a duplicate, the items added before it in the
        // same list stay registered.
        if (!menu_items_.try_emplace(item.id, item).second) {
            return Status::failure("the menu item id \"" + item.id + "\" is used twice");
        }
    }
    return Status::success();
}

Status FakeHost::do_create_window(const WindowOptions& options) {
    // operator[] makes the entry, or overwrites one with the same label.
    Window& window = windows_[options.label];
    window.options = options;
    window.visible = options.visible;
    // For example, a hidden window asked to start focused begins unfocused; position stays unset
    // until do_set_position.
    window.focused = options.visible && options.focused && options.focusable;
    window.size = options.inner_size;
    return Status::success();
}

bool FakeHost::window_exists(const std::string& label) const {
    return windows_.contains(label);
}

Status FakeHost::do_show(const std::string& label) {
    windows_.at(label).visible = true;
    return Status::success();
}

Status FakeHost::do_hide(const std::string& label) {
    windows_.at(label).visible = false;
    return Status::success();
}

Status FakeHost::do_unminimize(const std::string& label) {
    windows_.at(label).minimized = false;
    return Status::success();
}

Status FakeHost::do_focus(const std::string& label) {
    Window& window = windows_.at(label);
    if (!window.options.focusable) {
        return Status::failure("the window \"" + label + "\" cannot take the focus");
    }
    window.focused = true;
    return Status::success();
}

Status FakeHost::do_set_ignore_cursor_events(const std::string& label, bool ignore) {
    windows_.at(label).ignores_cursor = ignore;
    return Status::success();
}

bool FakeHost::is_minimized(const std::string& label) const {
    return windows_.at(label).minimized;
}

bool FakeHost::is_visible(const std::string& label) const {
    return windows_.at(label).visible;
}

Status FakeHost::do_set_alpha(const std::string& label, double alpha) {
    windows_.at(label).alpha = alpha;
    return Status::success();
}

std::optional<Rect> FakeHost::do_current_monitor(const std::string& label) {
    return windows_.at(label).monitor;
}

Status FakeHost::do_set_position(const std::string& label, Point physical) {
    windows_.at(label).position = physical;
    return Status::success();
}

Status FakeHost::do_set_size(const std::string& label, Size physical) {
    windows_.at(label).size = physical;
    return Status::success();
}

Status FakeHost::deliver_event(const std::string& label, const std::string& event,
                               const std::string& payload_json) {
    windows_.at(label).events.emplace_back(event, payload_json);
    return Status::success();
}

Status FakeHost::do_create_tray(const TrayOptions& options) {
    // Only one tray: a second is refused before any of its menu items are registered.
    if (tray_) {
        return Status::failure("the tray icon exists already");
    }
    // Tray and app menu ids share one map, so an id used in both fails.
    if (const Status items = add_menu_items(options.menu); !items.ok()) {
        return items;
    }
    tray_ = options;
    return Status::success();
}

Status FakeHost::do_set_menu_item_text(const std::string& id, const std::string& text) {
    // The pointer refers to the stored item, so the change shows through menu_item().
    MenuItem* item = find_menu_item(id);
    if (item == nullptr) {
        return unknown_item(id);
    }
    item->text = text;
    return Status::success();
}

Status FakeHost::do_set_menu_item_enabled(const std::string& id, bool enabled) {
    MenuItem* item = find_menu_item(id);
    if (item == nullptr) {
        return unknown_item(id);
    }
    item->enabled = enabled;
    return Status::success();
}

void FakeHost::do_reload_page(const std::string& label) {
    // Counts reloads on top of the initial load that page_loads starts at.
    ++windows_.at(label).page_loads;
}

void FakeHost::do_show_page_notice(const std::string& label, const PageNotice& notice) {
    windows_.at(label).page_notice = notice;
}

}  // namespace morvi::fw
