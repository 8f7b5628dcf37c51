#pragma once

#include <filesystem>
#include <string>

#include "commands/engine_calls.h"
#include "commands/folder_opener.h"
#include "fw/command.h"
#include "fw/host.h"

namespace morvi::commands {

// The commands whose bodies belong to the command interface itself: engine settings and texts,
// camera access, screen captures, the page's heartbeat and focus, the diagnostics folder and the
// windows. The two capture commands run on a worker; all others on the UI thread.
class ShellCommands {
  public:
    ShellCommands(fw::Host& host, EngineCalls& engine, FolderOpener open_folder,
                  std::filesystem::path diagnostics_folder);

    fw::CommandResult native_quality(bool detail, bool fallback);
    fw::CommandResult native_review();
    fw::CommandResult native_detection_settings();
    fw::CommandResult native_sound_settings();
    fw::CommandResult native_camera_authorization();
    fw::CommandResult native_camera_present();
    fw::CommandResult native_open_camera_settings();
    fw::CommandResult native_capture_allowed();
    // Answers the value read back, which is what the engine kept.
    fw::CommandResult native_capture_set_allowed(bool allowed);

    fw::CommandResult spike_tick();
    fw::CommandResult spike_state(const std::string& visibility, bool has_focus);
    // This run's diagnostics CSV path, also while diagnostics are off and it does not exist.
    fw::CommandResult spike_log_path();
    // Creates the folder and shows it; the first failure is answered.
    fw::CommandResult open_diagnostics();

    // Shows and un-minimises the main window without focusing it.
    fw::CommandResult reveal_main();
    fw::CommandResult close_app();
    // Hides the calling window.
    fw::CommandResult background_app(const std::string& window);

  private:
    fw::Host& host_;
    EngineCalls& engine_;
    FolderOpener open_folder_;
    std::filesystem::path diagnostics_folder_;
};

}  // namespace morvi::commands
