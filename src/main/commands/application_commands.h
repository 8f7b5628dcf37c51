#pragma once

#include <filesystem>
#include <functional>

#include "commands/command_table.h"
#include "commands/engine_calls.h"
#include "fw/host.h"
#include "menus/tray.h"
#include "moment/environment.h"

namespace morvi::commands {

// The command bodies of the running application: the system clocks, the native bridge's stop,
// "gio open" (with the file-creation mask the user started Morvi with) for the diagnostics folder,
// the locale file (an empty path while nothing can be saved) and what a report of the main page's
// having stored again tells. The diagnostics commands are left to the caller, who makes them on
// the run's records once those are registered. The engine and the host must outlive every command
// call.
CommandBodies application_command_bodies(fw::Host& host, EngineCalls& engine,
                                         Environment environment,
                                         std::filesystem::path diagnostics_folder,
                                         std::function<std::filesystem::path()> locale_file,
                                         std::function<void()> page_stored_again);

// The tray's detection actions, carried out by the same bodies as the page's.
MenuAction tray_actions(const CommandBodies& bodies);

}  // namespace morvi::commands
