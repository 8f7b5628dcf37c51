#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "commands/command_clock.h"
#include "commands/diagnostics_commands.h"
#include "commands/native_commands.h"
#include "commands/shell_commands.h"
#include "fw/host.h"
#include "moment/environment.h"

namespace morvi::commands {

// The bodies the page commands run, besides those that work on the host's managed state alone.
struct CommandBodies {
    std::shared_ptr<NativeCommands> native;
    std::shared_ptr<ShellCommands> shell;
    std::shared_ptr<DiagnosticsCommands> diagnostics;
    CommandClock clock;       // the wall clock of the tray's snooze text
    Environment environment;  // the system language
    // Where the explicit language choice is saved, asked at each report of the page's language;
    // an empty path while nothing can be saved there.
    std::function<std::filesystem::path()> locale_file;
    // The main page has stored what it keeps again, as the shell asked it to
    // (app/settings_keeper.h).
    std::function<void()> page_stored_again;
};

// Registers the 37 page commands with the host, each reading its typed arguments in order before
// it runs; a missing or mistyped argument rejects the call with a text naming the command and the
// key. Names are compared whole and case-sensitively by the host, which refuses any other name.
// The cue commands need the cue controller, and every command NativeState, once they are called.
// On the UI thread, before the host runs.
void install_commands(fw::Host& host, CommandBodies bodies);

}  // namespace morvi::commands
