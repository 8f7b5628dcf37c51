#pragma once

#include <functional>
#include <optional>
#include <string>

namespace morvi::fw {

struct WindowEvent {
    enum class Kind { close_requested, focus_changed };

    Kind kind;
    bool focused = false;        // focus_changed: the window's new focus state
    bool prevent_close = false;  // close_requested: a handler sets it to keep the window
};

using WindowEventHandler = std::function<void(WindowEvent&)>;

struct RunEvent {
    enum class Kind {
        ready,           // the configured windows exist and setup has run
        reopen,          // the application was launched again while running
        exit_requested,  // with a code it goes ahead; without one a handler may refuse it
        exit,            // the event loop has ended
    };

    Kind kind;
    std::optional<int> exit_code{};
    bool prevent_exit = false;  // honoured only for an exit request without a code
};

using RunHandler = std::function<void(RunEvent&)>;

// Why a window's page lost its web process.
enum class PageLoss {
    crashed,       // it crashed, or was killed (by the out-of-memory killer, say)
    memory_limit,  // it went over the web engine's memory limit
    ended,         // it was ended on request
};

// What a window shows in place of its page once the page is not loaded again.
struct PageNotice {
    std::string title;
    std::string text;
};

// Runs each time a window's page has finished loading.
using PageLoadHandler = std::function<void(const std::string& label)>;

}  // namespace morvi::fw
