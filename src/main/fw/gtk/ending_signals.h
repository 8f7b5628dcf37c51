#pragma once

#include <functional>

namespace morvi::fw {

// The signals that end the application as a quit does: the session's end (SIGTERM), Ctrl+C
// (SIGINT) and a closed terminal or a session that hangs up (SIGHUP). Once held they never take
// their default action again, which would end the process in the middle of its start or of its
// end, with its files left behind and a status that looks like a crash.

// Holds them from this call on: blocked on the calling thread and on every thread it starts until
// catch_ending_signals. The first thing main does, before any thread starts.
void hold_ending_signals();

// Catches them for the rest of the process and lets those held meanwhile come in. Each is handed
// to the handler when the default main context next runs. A second call changes nothing.
void catch_ending_signals();

// The handler that each caught signal is handed to, on the thread that runs the default main
// context; a signal caught while there was none is handed over at once. Empty: signals caught from
// then on wait for the next handler.
void on_ending_signal(std::function<void()> handler);

}  // namespace morvi::fw
