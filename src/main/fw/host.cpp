/*
 * Carries out the platform-independent half of the desktop host. Window, tray and menu calls from
 * any thread are moved onto the UI thread through on_ui and run_sync over the UI queue, checked
 * there against stopping_ and the window's existence, then passed to the virtual do_ hooks a
 * platform subclass supplies. The subclass drives a run with begin_run, run_loop and end_run, and
 * reports windows, menus and page processes back through the protected callbacks, which fire run
 * and window events to the registered handlers. Commands are looked up by name and answered
 * inline, or on a worker with the reply posted back to the UI thread. stopping_, set by
 * request_exit or fatal, makes later calls fail and stops the loop.
 */
#include "fw/host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "fw/log.h"

namespace morvi::fw {
namespace {

Status not_running() {
    return Status::failure("the application is not running");
}

Status no_window(const std::string& label) {
    return Status::failure("no window labelled \"" + label + "\"");
}

// A PageLoss value outside the three cases falls through the switch to the empty text.
std::string loss_text(PageLoss loss) {
    switch (loss) {
        case PageLoss::crashed:
            return "it crashed or was killed";
        case PageLoss::memory_limit:
            return "it went over its memory limit";
        case PageLoss::ended:
            return "it was ended";
    }
    return "";
}

}  // namespace

// ui_thread_ is the constructing thread, and is_ui_thread compares the caller against it.
Host::Host(HostConfig config)
    : config_(std::move(config)), ui_thread_(std::this_thread::get_id()) {}

Host::~Host() {
    // Closing here drops tasks still queued, so a run_sync caller waiting on one sees a broken
    // promise instead of waiting for good.
    queue_.close();
}

bool Host::register_command(std::string name, CommandHandler handler) {
    return add_command(std::move(name), std::move(handler), false);
}

bool Host::register_async_command(std::string name, CommandHandler handler) {
    return add_command(std::move(name), std::move(handler), true);
}

bool Host::add_command(std::string name, CommandHandler handler, bool async) {
    // try_emplace leaves an existing entry untouched, so a repeated name returns false and keeps
    // the first handler; synchronous and asynchronous commands share one set of names.
    return commands_.try_emplace(std::move(name), Command{std::move(handler), async}).second;
}

void Host::add_menu_handler(MenuHandler handler) {
    menu_handlers_.push_back(std::move(handler));
}

void Host::set_app_menu(Menu menu) {
    app_menu_ = std::move(menu);
}

void Host::set_setup(std::function<Status()> setup) {
    setup_ = std::move(setup);
}

int Host::run(RunHandler handler) {
    begin_run(std::move(handler));
    return end_run(run_loop());
}

int Host::end_run(int loop_status) {
    int code = loop_status;
    // started_ is set only by start_application, so a run that never started returns the loop's
    // own status and sends no exit event.
    if (started_) {
        // The code stored by request_exit or fatal takes the place of the loop status.
        code = exit_code_;
        RunEvent exit{RunEvent::Kind::exit, code};
        fire(exit);
    }
    // The loop has stopped and nothing drains the queue any more. Closed before the teardown
    // waits for the worker threads, it releases each worker waiting there for the UI thread,
    // which would otherwise wait for the teardown in turn. A worker's answer refused from now on
    // is dropped on the worker, with its page reply (the release rule: fw/gtk/page_reply.h).
    queue_.close();
    if (!teardown()) {
        // A page command still runs, blocked where nothing reaches it (a camera hanging in its
        // driver). Everything it may touch has to outlive it: the host, the command bodies' state
        // and the libraries it is inside of. Leaving main() would run their destructors and exit
        // handlers under it, or wait for it for good in one of them. What the run holds was
        // stored with the exit event, so the process ends here, without unwinding anything.
        std::cout.flush();
        // std::_Exit runs no exit handlers and flushes nothing, so the streams are flushed by hand
        // first.
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

void Host::exit(int code) {
    // Posted rather than called so that request_exit and the events it fires always run on the UI
    // thread, even when exit is called from a worker.
    post([this, code] { request_exit(code); });
}

void Host::post(std::function<void()> task) {
    // When push refuses the task, no drain is scheduled and the task never runs.
    if (queue_.push(std::move(task))) {
        schedule_drain();
    }
}

bool Host::run_sync(const std::function<void()>& task) {
    // Running inline on the UI thread avoids waiting on a queue that only this same thread drains.
    if (is_ui_thread()) {
        task();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The task alone owns the promise: dropping it unqueued breaks the promise and frees us.
    post([&task, done = std::move(done)] {
        task();
        done->set_value();
    });
    try {
        finished.get();
        return true;
    } catch (const std::future_error&) {
        return false;  // the queue closed and dropped the task
    }
}

template <class R, class F>
R Host::on_ui(R stopped, F&& work) {
    if (is_ui_thread()) {
        return work();
    }
    // The result goes through an optional so that R needs no default constructor. For example,
    // has_window called from a worker after the queue closed returns the stopped value false.
    std::optional<R> result;
    if (!run_sync([&] { result.emplace(work()); })) {
        return stopped;
    }
    return std::move(*result);
}

template <class F>
Status Host::on_window(const std::string& label, F&& work) {
    return on_ui(not_running(), [&]() -> Status {
        // stopping_ is written only on the UI thread, so it is checked here, after the hop, rather
        // than by the caller.
        if (stopping_) {
            return not_running();
        }
        if (!window_exists(label)) {
            return no_window(label);
        }
        return work();
    });
}

Status Host::create_window(const WindowOptions& options) {
    return on_ui(not_running(), [&]() -> Status {
        if (stopping_) {
            return not_running();
        }
        if (options.label.empty()) {
            return Status::failure("a window needs a label");
        }
        if (window_exists(options.label)) {
            return Status::failure("a window labelled \"" + options.label + "\" exists already");
        }
        return do_create_window(options);
    });
}

bool Host::has_window(const std::string& label) {
    return on_ui(false, [&] { return !stopping_ && window_exists(label); });
}

Status Host::set_window_event_handler(const std::string& label, WindowEventHandler handler) {
    return on_window(label, [&] {
        window_handlers_[label] = std::move(handler);
        return Status::success();
    });
}

Status Host::show_window(const std::string& label) {
    return on_window(label, [&] { return do_show(label); });
}

Status Host::hide_window(const std::string& label) {
    return on_window(label, [&] { return do_hide(label); });
}

Status Host::unminimize_window(const std::string& label) {
    return on_window(label, [&] { return do_unminimize(label); });
}

Status Host::focus_window(const std::string& label) {
    return on_window(label, [&] { return do_focus(label); });
}

template <class F>
std::optional<bool> Host::ask_window(const std::string& label, F&& question) {
    return on_ui(std::optional<bool>{}, [&]() -> std::optional<bool> {
        if (stopping_ || !window_exists(label)) {
            return std::nullopt;
        }
        return question();
    });
}

std::optional<bool> Host::window_minimized(const std::string& label) {
    return ask_window(label, [&] { return is_minimized(label); });
}

Status Host::set_ignore_cursor_events(const std::string& label, bool ignore) {
    return on_window(label, [&] { return do_set_ignore_cursor_events(label, ignore); });
}

std::optional<bool> Host::window_visible(const std::string& label) {
    return ask_window(label, [&] { return is_visible(label); });
}

Status Host::set_window_alpha(const std::string& label, double alpha) {
    // std::clamp does not map NaN into range, so NaN is set to 0 first. For example, 1.7 becomes
    // 1.0, -0.2 becomes 0.0 and NaN becomes 0.0.
    const double opacity = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    return on_window(label, [&] { return do_set_alpha(label, opacity); });
}

std::optional<Rect> Host::current_monitor(const std::string& label) {
    return on_ui(std::optional<Rect>{}, [&]() -> std::optional<Rect> {
        if (stopping_ || !window_exists(label)) {
            return std::nullopt;
        }
        return do_current_monitor(label);
    });
}

Status Host::set_position(const std::string& label, Point physical) {
    return on_window(label, [&] { return do_set_position(label, physical); });
}

Status Host::set_size(const std::string& label, Size physical) {
    // Checked on the calling thread before any hop, so a width or height of 0 fails even once the
    // application has stopped.
    if (physical.width <= 0 || physical.height <= 0) {
        return Status::failure("a window size must be positive");
    }
    return on_window(label, [&] { return do_set_size(label, physical); });
}

Status Host::set_capture_excluded(const std::string& label, bool excluded) {
    return on_window(label, [&] {
        capture_excluded_[label] = excluded;
        return Status::success();
    });
}

std::optional<bool> Host::capture_excluded(const std::string& label) {
    return on_ui(std::optional<bool>{}, [&]() -> std::optional<bool> {
        if (stopping_ || !window_exists(label)) {
            return std::nullopt;
        }
        const auto found = capture_excluded_.find(label);
        // A window never flagged reads as false, not as none.
        return found != capture_excluded_.end() && found->second;
    });
}

Status Host::emit_to(const std::string& label, const std::string& event,
                     const std::string& payload_json) {
    // The payload is validated on the calling thread, so invalid JSON is refused without waiting
    // for the UI thread.
    if (!nlohmann::json::accept(payload_json)) {
        return Status::failure("event payload is not valid JSON");
    }
    return on_window(label, [&] {
        if (!config_.access.allows(label, Permission::listen_events)) {
            return Status::failure("window \"" + label + "\" may not listen to events");
        }
        // A page given up after repeated losses gets no events until window_destroyed clears its
        // label.
        if (pages_given_up_.contains(label)) {
            return Status::failure("the page of the window \"" + label + "\" is not shown");
        }
        return deliver_event(label, event, payload_json);
    });
}

Status Host::set_page_notice(const std::string& label, std::function<PageNotice()> notice) {
    return on_window(label, [&] {
        page_notices_[label] = std::move(notice);
        return Status::success();
    });
}

void Host::add_page_load_handler(PageLoadHandler handler) {
    page_load_handlers_.push_back(std::move(handler));
}

void Host::page_process_ended(const std::string& label, PageLoss loss) {
    // At the end WebKit's processes go with the windows.
    if (stopping_ || !window_exists(label) || pages_given_up_.contains(label)) {
        return;
    }
    const std::string lost =
        "the page of the window \"" + label + "\" lost its web process (" + loss_text(loss) + ")";
    // load_again_after_loss decides from the losses PageRecovery has recorded for this label. The
    // log line below takes a refusal to mean kLosses losses within a minute.
    if (page_recoveries_[label].load_again_after_loss(PageRecovery::Clock::now())) {
        log_line(lost + "; it is loaded again");
        do_reload_page(label);
        return;
    }
    log_line(lost + " " + std::to_string(PageRecovery::kLosses) +
             " times within a minute; it is not loaded again");
    // The label stays in pages_given_up_ until the window is destroyed, so later losses return
    // early at the guard above.
    pages_given_up_.insert(label);
    if (const auto notice = page_notices_.find(label);
        notice != page_notices_.end() && notice->second) {
        do_show_page_notice(label, notice->second());
    }
}

void Host::page_load_finished(const std::string& label) {
    // A copy: a handler may register further handlers.
    const std::vector<PageLoadHandler> handlers = page_load_handlers_;
    for (const PageLoadHandler& handler : handlers) {
        handler(label);
    }
}

Status Host::create_tray(const TrayOptions& options) {
    return on_ui(not_running(),
                 [&] { return stopping_ ? not_running() : do_create_tray(options); });
}

Status Host::set_menu_item_text(const std::string& id, const std::string& text) {
    return on_ui(not_running(),
                 [&] { return stopping_ ? not_running() : do_set_menu_item_text(id, text); });
}

Status Host::set_menu_item_enabled(const std::string& id, bool enabled) {
    return on_ui(not_running(),
                 [&] { return stopping_ ? not_running() : do_set_menu_item_enabled(id, enabled); });
}

void Host::start_application() {
    // started_ is set before the windows are built, so a fatal failure here still produces an exit
    // event with code 1 in end_run.
    started_ = true;
    for (const WindowOptions& options : config_.windows) {
        const Status built = create_window(options);
        if (!built.ok()) {
            // The first window that fails stops the rest, and setup and ready are skipped.
            fatal("could not build the window \"" + options.label + "\": " + built.error());
            return;
        }
    }
    if (setup_) {
        const Status set_up = setup_();
        if (!set_up.ok()) {
            fatal("application setup failed: " + set_up.error());
            return;
        }
    }
    RunEvent ready{RunEvent::Kind::ready};
    fire(ready);
}

void Host::reopen() {
    RunEvent reopen{RunEvent::Kind::reopen};
    fire(reopen);
}

void Host::request_exit(std::optional<int> code) {
    // Only the first request that gets through counts: later ones, for example the last window
    // closing during an exit(3), leave exit_code_ at 3.
    if (stopping_) {
        return;
    }
    RunEvent request{RunEvent::Kind::exit_requested, code};
    fire(request);
    // Only a request without a code, such as the last window closing, can be prevented; exit(code)
    // always goes through, and a code-less exit ends with 0.
    if (!code && request.prevent_exit) {
        return;
    }
    stopping_ = true;
    exit_code_ = code.value_or(0);
    stop_loop();
}

bool Host::close_requested(const std::string& label) {
    const auto found = window_handlers_.find(label);
    // Without a handler, or once stopping, a window may always close.
    if (stopping_ || found == window_handlers_.end()) {
        return true;
    }
    WindowEvent close{WindowEvent::Kind::close_requested};
    // A copy: the handler may replace itself.
    WindowEventHandler handler = found->second;
    handler(close);
    return !close.prevent_close;
}

void Host::focus_changed(const std::string& label, bool focused) {
    const auto found = window_handlers_.find(label);
    if (found == window_handlers_.end()) {
        return;
    }
    WindowEvent focus{WindowEvent::Kind::focus_changed, focused};
    WindowEventHandler handler = found->second;
    handler(focus);
}

void Host::window_destroyed(const std::string& label) {
    // All per-label state goes, so a later window that reuses the label starts with a fresh loss
    // count, no notice and its events allowed.
    window_handlers_.erase(label);
    capture_excluded_.erase(label);
    page_recoveries_.erase(label);
    page_notices_.erase(label);
    pages_given_up_.erase(label);
    // Counted after the window is gone; at zero the exit request carries no code, so the run
    // handler may still prevent it.
    if (window_count() == 0) {
        request_exit(std::nullopt);
    }
}

void Host::menu_clicked(const std::string& id) {
    // A copy: a handler may register further handlers.
    const std::vector<MenuHandler> handlers = menu_handlers_;
    for (const MenuHandler& handler : handlers) {
        handler(id);
    }
}

void Host::invoke_command(const std::string& window, const std::string& name, std::string args,
                          std::function<void(const std::string& envelope)> reply) {
    // Once the application is ending the engine has stopped and stored what it holds: a command
    // now would start it again or write behind that.
    if (stopping_) {
        reply(reply_envelope(CommandResult::error("the application is ending")));
        return;
    }
    const auto found = commands_.find(name);
    if (found == commands_.end()) {
        reply(reply_envelope(CommandResult::error("unknown command: " + name)));
        return;
    }
    if (const std::optional<std::string> fault = argument_fault(name, args)) {
        reply(reply_envelope(CommandResult::error(*fault)));
        return;
    }
    // The handler is copied out of commands_ and the arguments are moved into the call, so a
    // worker never reads the host's maps.
    auto answer = [handler = found->second.handler, call = CommandCall{window, std::move(args)}] {
        try {
            return reply_envelope(handler(call));
        } catch (const std::exception& failure) {
            return reply_envelope(CommandResult::error(failure.what()));
        }
    };
    if (!found->second.async) {
        reply(answer());
        return;
    }
    // The reply moves on with the answer to the UI thread; dropped here only when the queue has
    // closed (the release rule: fw/gtk/page_reply.h).
    run_on_worker([this, answer = std::move(answer), reply = std::move(reply)]() mutable {
        // answer() runs on the worker while the posted lambda is built; only the reply call itself
        // happens on the UI thread.
        post([envelope = answer(), reply = std::move(reply)] { reply(envelope); });
    });
}

// The event is passed by non-const reference so that handlers can set prevent_exit, which
// request_exit reads back afterwards.
void Host::fire(RunEvent& event) {
    if (run_handler_) {
        run_handler_(event);
    }
}

void Host::fatal(const std::string& message) {
    log_line(message);
    // Unlike request_exit, no exit_requested event is sent and nothing can prevent the stop; exit
    // code 1 is stored for end_run.
    stopping_ = true;
    exit_code_ = 1;
    stop_loop();
}

}  // namespace morvi::fw
