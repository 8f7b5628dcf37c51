#pragma once

#include <functional>

namespace morvi::fw {

// The signals that end the application as a quit does: the session's end (SIGTERM), Ctrl+C
// (SIGINT) and a closed terminal or a session that hangs up (SIGHUP). Once held they never take
// their default action again, which would end the process in the middle of its start or of its
// end, with its files left behind and a status that looks like a crash.
//
// A program whose application runs on the GTK host holds them from before the constructors of its
// shared libraries run (gtk_host.cpp), since some of those start threads of their own: a signal
// sent to the process may land on any of its threads.

// Holds them from this call on, for the whole process, whatever thread each lands on: the
// process's disposition only notes that one came. Signals the calling thread inherited blocked
// are let in. No other thread's mask is touched, so programs started later inherit none blocked.
// Needs nothing initialised: it may run before any library's constructor.
void hold_ending_signals();

// Catches them for the rest of the process: each, including one held meanwhile, is handed to the
// handler when the default main context next runs. Holds them first if that has not been done. A
// second call changes nothing.
void catch_ending_signals();

// The handler that each caught signal is handed to, on the thread that runs the default main
// context; a signal caught while there was none is handed over at once. Empty: signals caught from
// then on wait for the next handler.
void on_ending_signal(std::function<void()> handler);

}  // namespace morvi::fw
