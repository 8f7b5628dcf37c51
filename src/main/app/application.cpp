#include "app/application.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gdk/gdk.h>
#include <glib.h>

#include "app/app_config.h"
#include "app/cue_hooks.h"
#include "app/embedded_config.h"
#include "app/gtk_theme.h"
#include "app/settings_keeper.h"
#include "app/shell_startup.h"
#include "commands/application_commands.h"
#include "commands/command_table.h"
#include "commands/native_engine_calls.h"
#include "cue/engine_cue_panel.h"
#include "diagnostics/diagnostics_files.h"
#include "files/folder_variables.h"
#include "files/private_folder.h"
#include "fw/gtk/overlay_layer.h"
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

gboolean tick_settings_keeper(gpointer keeper) {
    static_cast<SettingsKeeper*>(keeper)->tick(std::chrono::steady_clock::now());
    return G_SOURCE_CONTINUE;
}

// A look at the folder on a thread of its own, so that a home that hangs (a network folder gone
// away) holds up neither the windows nor the tray; its answer is posted to the UI thread, where
// the keeper lives. The thread may outlast the run: it holds nothing of it but the host, which is
// never destroyed and drops what is posted once the run has ended.
void look_at_folder(fw::Host& host, const RunFolder& data) {
    std::thread([&host, folder = *data.path, earlier = data.earlier] {
        std::optional<std::string> refusal;
        if (const std::error_code failure = folder_refusal(folder, earlier, kPageStorageWrite)) {
            refusal = failure.message();
        }
        host.post([&host, refusal] {
            host.state<SettingsKeeper>().looked(std::chrono::steady_clock::now(), refusal);
        });
    }).detach();
}

// Watches the application's folder for a time it takes no files, from the start on when the start
// found so; once it takes files again, `saving` turns on for the shell's locale file, the engine
// saves there again, and what the pages keep in their storage copy goes back there at the end.
void keep_settings(fw::Host& host, const RunFolder& data,
                   const std::shared_ptr<std::atomic<bool>>& saving) {
    host.manage<SettingsKeeper>(
        data.path->string(), data.writable,
        SettingsKeeper::Io{
            [&host, data] { look_at_folder(host, data); },
            [&host, data, saving] {
                saving->store(true);
                share_folder_with_engine(data.path, true);
                host.keep_web_data_copy();
            },
            [&host] { return host.emit_to(kMainWindow, "morvi:control", "\"store-again\"").ok(); },
            [](std::string_view line) { std::cerr << "morvi: " << line << '\n'; }});
    // Never removed: the keeper lives as long as the host.
    g_timeout_add_seconds(1, tick_settings_keeper, &host.state<SettingsKeeper>());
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
    // Before GTK opens its display: the cue panel and the overlay lie over everything, stay above
    // and let clicks through only on the display chosen here.
    gdk_set_allowed_backends(fw::display_backends().c_str());
    return new fw::GtkHost(
        host_config(embedded_app_config(), asset_root, embedded_default_icon(), folders));
}

EngineLink register_application(fw::Host& host, const Environment& environment,
                                const ApplicationStart& start, MonotonicInstant started_at) {
    const EngineLink engine = native_engine_link();
    const RunFolder& data = start.folders.data;
    // Lives as long as the process: the commands call it until the very end.
    static commands::NativeEngineCalls engine_calls;
    // Whether the application's folder takes files: from the start, or since it does again.
    const auto saving = std::make_shared<std::atomic<bool>>(data.writable);
    commands::CommandBodies command_bodies = commands::application_command_bodies(
        host, engine_calls, environment, place_in(data, log_dir),
        [data, saving] {
            return saving->load() ? place_in(data, locale_file) : std::filesystem::path();
        },
        [&host] {
            if (SettingsKeeper* keeper = host.try_state<SettingsKeeper>()) {
                keeper->page_stored();
            }
        });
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
    if (data.path) {
        keep_settings(host, data, saving);
    }
    return engine;
}

}  // namespace morvi
