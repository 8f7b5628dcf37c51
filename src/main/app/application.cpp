#include "app/application.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <utility>

#include <glib.h>

#include "app/app_config.h"
#include "app/cue_hooks.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/page_storage_keeper.h"
#include "app/shell_startup.h"
#include "commands/application_commands.h"
#include "commands/command_table.h"
#include "commands/native_engine_calls.h"
#include "cue/engine_cue_panel.h"
#include "diagnostics/diagnostics_files.h"
#include "files/folder_variables.h"
#include "files/private_folder.h"
#include "moment/locale_file.h"
#include "state/diagnostic_state.h"
#include "state/spike_state.h"
#include "supervision/supervision_thread.h"
#include "windows/main_window.h"

namespace morvi {

namespace {

using Place = std::filesystem::path (*)(const std::filesystem::path& app_folder);

// The place in the application's folder; an empty path, which every file call refuses, without
// a folder, and for saving also while the folder takes no files in this run.
std::filesystem::path place_in(const RunFolder& data, Place place) {
    return data.path ? place(*data.path) : std::filesystem::path();
}
std::filesystem::path place_to_save_in(const RunFolder& data, Place place) {
    return data.writable ? place_in(data, place) : std::filesystem::path();
}

RunFiles this_run_files(const RunFolder& data) {
    if (!data.path) {
        return {};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local_now{};
    localtime_r(&now, &local_now);
    return run_files(log_dir(*data.path), run_stamp(local_now));
}

// Room for the pages' storage to take a change: its database grows by a few pages at a time.
constexpr std::size_t kPageStorageWrite = 64 * 1024;

gboolean check_page_storage(gpointer keeper) {
    static_cast<PageStorageKeeper*>(keeper)->check();
    return G_SOURCE_CONTINUE;
}

// Watches a folder that takes files at start for a time it takes none, on the UI thread, where
// the page is asked.
void keep_page_storage(fw::Host& host, const std::filesystem::path& folder) {
    host.manage<PageStorageKeeper>(
        folder.string(),
        PageStorageKeeper::Io{
            [folder]() -> std::optional<std::string> {
                if (const std::error_code refusal =
                        folder_takes_a_file_of(folder, kPageStorageWrite)) {
                    return refusal.message();
                }
                return std::nullopt;
            },
            [&host] { return host.emit_to(kMainWindow, "morvi:control", "\"store-again\"").ok(); },
            [](std::string_view line) { std::cerr << "morvi: " << line << '\n'; }});
    // Never removed: the keeper lives as long as the host.
    g_timeout_add_seconds(1, check_page_storage, &host.state<PageStorageKeeper>());
}

}  // namespace

ApplicationStart start_application(const Environment& environment,
                                   const std::function<void()>& before_move) {
    // Before any library reads them (and before any thread runs): the folder variables Morvi does
    // not count are not counted anywhere in the process or in the processes it starts.
    clean_folder_variables();
    // Folders 0700 and files 0600 also where the code that creates them names no mode (the web
    // view's storage, the locale file, the tray icon's image): the diagnostics tell when the
    // user's hand was at the mouth.
    umask(077);
    SettledFolders settled = settle_run_folders(environment, before_move);
    for (const std::string& note : settled.notes) {
        std::cerr << "morvi: " << note << '\n';
    }
    share_folder_with_engine(settled.folders.data.path, settled.folders.data.writable);
    ApplicationStart start{settled.folders, this_run_files(settled.folders.data), ""};
    start.language = start_language(environment, place_in(start.folders.data, locale_file));
    return start;
}

fw::GtkHost* new_application_host(const RunFolders& folders, const std::string& asset_root) {
    return new fw::GtkHost(
        host_config(embedded_app_config(), asset_root, embedded_default_icon(), folders));
}

EngineLink register_application(fw::Host& host, const Environment& environment,
                                const ApplicationStart& start, MonotonicInstant started_at) {
    const EngineLink engine = native_engine_link();
    const RunFolder& data = start.folders.data;
    // Lives as long as the process: the commands call it until the very end.
    static commands::NativeEngineCalls engine_calls;
    commands::CommandBodies command_bodies = commands::application_command_bodies(
        host, engine_calls, environment, place_in(data, log_dir),
        place_to_save_in(data, locale_file));
    register_shell(host, start.language, start.files, started_at,
                   ShellPlatform{engine, gtk_theme_is_dark, commands::tray_actions(command_bodies),
                                 cue_controller_hooks(),
                                 [] { return std::make_unique<cue::EngineCuePanel>(); },
                                 [](supervision::Supervisor supervisor) {
                                     supervision::start_supervision_thread(std::move(supervisor));
                                 }});
    command_bodies.diagnostics = std::make_shared<diagnostics::DiagnosticsSwitch>(
        place_to_save_in(data, log_dir), host.state<SpikeState>(), host.state<DiagnosticState>(),
        [](bool enabled) { engine_calls.logging(enabled); },
        [] { return std::chrono::steady_clock::now(); });
    commands::install_commands(host, command_bodies);
    if (data.path && data.writable) {
        keep_page_storage(host, *data.path);
    }
    return engine;
}

}  // namespace morvi
