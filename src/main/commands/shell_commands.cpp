/*
 * Runs the shell-side page commands. Each engine command calls EngineCalls and answers null, a
 * JSON value or the engine's JSON text. The spike commands write or read the host's SpikeState,
 * and the window commands go through the host. Failures come back as error texts, with the host's
 * window statuses passed on as they are.
 */
#include "commands/shell_commands.h"

#include <utility>

#include "commands/answers.h"
#include "files/private_folder.h"
#include "state/spike_state.h"
#include "windows/main_window.h"

namespace morvi::commands {
namespace {

fw::CommandResult engine_text(const std::optional<std::string>& text) {
    // An absent engine text is answered as the empty object {}.
    return text_answer(text.value_or("{}"));
}

fw::CommandResult status_answer(const fw::Status& status) {
    // Turns a host status into null on success, or into its error text otherwise.
    return status.ok() ? fw::CommandResult::null() : fw::CommandResult::error(status.error());
}

}  // namespace

ShellCommands::ShellCommands(fw::Host& host, EngineCalls& engine, FolderOpener open_folder,
                             std::filesystem::path diagnostics_folder)
    : host_(host),
      engine_(engine),
      open_folder_(std::move(open_folder)),
      diagnostics_folder_(std::move(diagnostics_folder)) {}

fw::CommandResult ShellCommands::native_quality(bool detail, bool fallback) {
    engine_.quality(detail, fallback);
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::native_review() {
    return engine_text(engine_.review());
}

fw::CommandResult ShellCommands::native_detection_settings() {
    return engine_text(engine_.detection_settings());
}

fw::CommandResult ShellCommands::native_sound_settings() {
    return engine_text(engine_.sound_settings());
}

fw::CommandResult ShellCommands::native_camera_authorization() {
    return json_answer(engine_.camera_authorization());
}

fw::CommandResult ShellCommands::native_camera_present() {
    return json_answer(engine_.camera_present());
}

fw::CommandResult ShellCommands::native_open_camera_settings() {
    engine_.open_camera_settings();
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::native_capture_allowed() {
    return json_answer(engine_.capture_allowed());
}

fw::CommandResult ShellCommands::native_capture_set_allowed(bool allowed) {
    engine_.capture_set_allowed(allowed);
    return json_answer(engine_.capture_allowed());
}

fw::CommandResult ShellCommands::spike_tick() {
    // Each call adds one to the shared counter; the answer carries no count.
    host_.state<SpikeState>().tick_count.fetch_add(1);
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::spike_state(const std::string& visibility, bool has_focus) {
    SpikeState& spike = host_.state<SpikeState>();
    spike.visibility.set(visibility);
    spike.has_focus.store(has_focus);
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::spike_log_path() {
    return text_answer(host_.state<SpikeState>().csv_log_path.string());
}

fw::CommandResult ShellCommands::open_diagnostics() {
    // The folder is created before the opener runs, so the file browser is never given a missing
    // path. The error code is wrapped in filesystem_error only to build a text holding both the
    // message and the path.
    if (const std::error_code failure = make_private_folder(diagnostics_folder_)) {
        return fw::CommandResult::error(
            std::filesystem::filesystem_error("cannot create the diagnostics folder",
                                              diagnostics_folder_, failure)
                .what());
    }
    const ProgramExit opened = open_folder_(diagnostics_folder_);
    // A non-empty start_error means the opener program could not be started. It is answered as
    // given, before the exit result is looked at.
    if (!opened.start_error.empty()) {
        return fw::CommandResult::error(opened.start_error);
    }
    if (!opened.succeeded) {
        return fw::CommandResult::error("Could not open diagnostics");
    }
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::reveal_main() {
    // When the main window does not exist, nothing is done and null is answered. Failures to show
    // or unminimise are ignored.
    if (host_.has_window(kMainWindow)) {
        fw::ignore_failure(host_.show_window(kMainWindow));
        fw::ignore_failure(host_.unminimize_window(kMainWindow));
    }
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::close_app() {
    // Asks the host to exit with code 0 and still answers null to the caller.
    host_.exit(0);
    return fw::CommandResult::null();
}

fw::CommandResult ShellCommands::background_app(const std::string& window) {
    return status_answer(host_.hide_window(window));
}

}  // namespace morvi::commands
