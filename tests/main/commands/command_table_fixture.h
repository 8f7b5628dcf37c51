/*
 * Builds a complete command table over the fake host of CommandFixture so tests can call commands
 * by name and then inspect the records, the recording engine and the counters. The constructor
 * first registers the locale, menu memory and UI records, creates the tray from that menu memory
 * and sets up the cue controller over recording fakes; only then does it install the commands,
 * which are handed references to those records. Callbacks capture this, so a test may change the
 * opener's answer or the clock after construction and the commands see the change.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "cue/cue_controller.h"
#include "cue/fake/recording_cue_panel.h"
#include "cue/fake/recording_hint_log.h"
#include "cue/fake/virtual_cue_time.h"
#include "diagnostics/diagnostics_files.h"
#include "main/commands/command_fixture.h"
#include "menus/tray.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/hint_window_state.h"
#include "state/menu_memory.h"

namespace morvi::test {

// Every command installed on a fake host with the records, the tray and the cue controller it
// works on, a recording engine, a folder opener that answers as the test says, and HOME in the
// build folder.
class CommandTableTest : public CommandFixture {
  protected:
    CommandTableTest() {
        host.manage<AppLocale>("de");
        host.manage<MenuMemory>();
        host.manage<AlphaUiState>();
        EXPECT_TRUE(host.create_tray(
                            {kTrayId, "Morvi", {}, tray_menu_items("de", host.state<MenuMemory>())})
                        .ok());
        HintWindowState& hints = hint_state();
        host.manage<cue::CueController>(host, hints, std::make_unique<cue::RecordingCuePanel>(),
                                        std::make_unique<cue::RecordingHintLog>(),
                                        std::make_unique<cue::VirtualCueTime>());
        // The callbacks turn side effects into data: the stop callback counts into stops, the
        // logging switch forwards to the recording engine, and the page-stored callback counts
        // into stored_again.
        commands::install_commands(
            host,
            commands::CommandBodies{
                std::make_shared<commands::NativeCommands>(host, engine, clock(),
                                                           [this] { ++stops; }),
                std::make_shared<commands::ShellCommands>(
                    host, engine,
                    [this](const std::filesystem::path& folder) {
                        // Each folder is recorded before the answer is given, so a failed open is
                        // still visible in opened.
                        opened.push_back(folder);
                        return opener_answer;
                    },
                    diagnostics_folder),
                std::make_shared<diagnostics::DiagnosticsSwitch>(
                    diagnostics_folder, host.state<SpikeState>(), host.state<DiagnosticState>(),
                    [this](bool enabled) { engine.logging(enabled); }, [this] { return now; }),
                clock(), [this](const std::string& name) { return variable(name); },
                [this] { return home / ".local/share/morvi/locale"; }, [this] { ++stored_again; }});
    }

    HintWindowState& hint_state() {
        host.manage<HintWindowState>(home / "cues.log");
        return host.state<HintWindowState>();
    }

    // The environment the commands see: only HOME and LANG are set, and LANG en_GB.UTF-8 is what
    // system_language answers as en-GB.
    std::optional<std::string> variable(const std::string& name) {
        if (name == "HOME") {
            return home.string();
        }
        if (name == "LANG") {
            return "en_GB.UTF-8";
        }
        return std::nullopt;
    }

    std::string invoke(const std::string& name, const std::string& arguments,
                       const std::string& window = "main") {
        return host.invoke(window, name, arguments);
    }

    // Needs HOME set for the test process; each test gets a folder named after itself, removed
    // first so it starts with nothing on disk. It is declared before diagnostics_folder, which is
    // derived from it, and members are ready before the constructor body uses them.
    const std::filesystem::path home = [] {
        const std::filesystem::path folder =
            std::filesystem::path(std::getenv("HOME")) /
            (std::string("fresh-home-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        return folder;
    }();
    const std::filesystem::path diagnostics_folder = home / ".local/share/morvi/Diagnostics";
    std::vector<std::filesystem::path> opened;
    // No start error and a successful exit, so opening a folder succeeds unless a test says
    // otherwise.
    ProgramExit opener_answer{{}, true};
    int stops = 0;
    int stored_again = 0;  // reports of the main page's having stored again
};

}  // namespace morvi::test
