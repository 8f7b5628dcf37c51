#pragma once

#include <functional>
#include <optional>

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

}  // namespace morvi::fw
