/*
 * Registers the shell's shared records with the host and wires up the application menu and the
 * setup step. The handler and setup lambdas capture the host by reference, so the host must
 * outlive them. The platform is moved into the setup callback.
 */
#include "shell_startup.h"

#include <utility>

#include "app_menu.h"

namespace morvi {

void register_shell(fw::Host& host, const std::string& language, const RunFiles& files,
                    MonotonicInstant started_at, ShellPlatform platform) {
    host.manage<AppLocale>(language);
    host.manage<MenuMemory>();
    host.set_app_menu(build_app_menu(host, language));
    host.add_menu_handler([&host](const std::string& id) { handle_app_menu_event(host, id); });
    host.manage<DiagnosticState>();
    host.manage<HintWindowState>(files.hint_log_path);
    host.manage<SpikeState>(files.csv_path, started_at);
    host.set_setup([&host, platform = std::move(platform)] { return app_setup(host, platform); });
}

}  // namespace morvi
