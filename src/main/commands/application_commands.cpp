/*
 * Assembles the command bodies of the running application from the host, the engine and the run's
 * paths and callbacks. The native and shell bodies are shared pointers, so copies of
 * CommandBodies, such as the tray's actions, keep them alive.
 */
#include "commands/application_commands.h"

#include <memory>
#include <string>
#include <utility>

#include "commands/folder_opener.h"
#include "native/native_bridge.h"

namespace morvi::commands {

CommandBodies application_command_bodies(fw::Host& host, EngineCalls& engine,
                                         Environment environment,
                                         std::filesystem::path diagnostics_folder,
                                         std::function<std::filesystem::path()> locale_file,
                                         std::function<void()> page_stored_again) {
    // One clock value is handed both to the native commands and to the bodies, so both read the
    // same sources.
    const CommandClock clock = system_command_clock();
    return CommandBodies{std::make_shared<NativeCommands>(host, engine, clock,
                                                          [&host] { native_bridge::stop(host); }),
                         std::make_shared<ShellCommands>(host, engine, gio_folder_opener(),
                                                         std::move(diagnostics_folder)),
                         nullptr,
                         clock,
                         std::move(environment),
                         std::move(locale_file),
                         std::move(page_stored_again)};
}

MenuAction tray_actions(const CommandBodies& bodies) {
    // Copying the shared pointer keeps the native body alive for as long as the tray holds the
    // action.
    return [native = bodies.native](const std::string& id) { return native->handle_menu(id); };
}

}  // namespace morvi::commands
