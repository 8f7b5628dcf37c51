/*
 * Registers the shell's records and menu on the host, then hands the setup a lambda that carries
 * references to the registered records and the moved platform. The setup lambda captures the host
 * by reference, so the host must outlive it.
 */
#include "app/shell_startup.h"

#include <utility>

#include "menus/app_menu.h"
#include "state/diagnostic_state.h"
#include "state/hint_window_state.h"

namespace morvi {
namespace {

// Registers the record and hands it back; a record already registered stays and is returned.
template <class T, class... Args>
T& register_record(fw::Host& host, Args&&... args) {
    host.manage<T>(std::forward<Args>(args)...);
    return host.state<T>();
}

}  // namespace

void register_shell(fw::Host& host, const std::string& language, const RunFiles& files,
                    MonotonicInstant started_at, ShellPlatform platform) {
    const AppLocale& locale = register_record<AppLocale>(host, language);
    MenuMemory& memory = register_record<MenuMemory>(host);
    host.set_app_menu(build_app_menu(host, language));
    host.add_menu_handler([&host](const std::string& id) { handle_app_menu_event(host, id); });
    // The diagnostic state needs no reference later, so it is only managed.
    host.manage<DiagnosticState>();
    HintWindowState& hints = register_record<HintWindowState>(host, files.hint_log_path);
    SpikeState& spike = register_record<SpikeState>(host, files.csv_path, started_at);
    // The records are references into the host's state, valid as long as the host keeps them.
    host.set_setup([&host, records = ShellRecords{locale, memory, hints, spike},
                    platform = std::move(platform)] { return app_setup(host, records, platform); });
}

}  // namespace morvi
