/*
 * Starts the full shell with its run files in a test-owned home and checks two kinds of wiring.
 * Cue lines from the installed controller and from the native bridge's receive_cue both append to
 * the run's hint log. A supervision pass sets the tray's status text and writes one CSV row. The
 * supervisor that setup hands over is stored rather than run, so the test calls supervise_once by
 * hand.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_events.h"
#include "app/shell_startup.h"
#include "cue/cue_controller.h"
#include "main/diagnostics/row_fields.h"
#include "main/support/shell_fixture.h"
#include "native/native_bridge.h"
#include "state/native_state.h"
#include "state/spike_state.h"
#include "supervision/supervisor.h"
#include "support/environment_fixture.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// Reads the file line by line; a missing file gives an empty list.
std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The shell started with its run files in a home folder of the test's own; the supervision loop
// the setup hands over is kept for the test to run by hand.
class ShellWithDiagnostics : public test::Shell {
  protected:
    void start_with_diagnostics() {
        ShellPlatform with_supervision = platform();
        // Keeps the Supervisor instead of starting its loop, so that a test can run one pass on
        // demand.
        with_supervision.supervise = [this](supervision::Supervisor started) {
            supervisor.emplace(std::move(started));
        };
        // Registers the shell in German with the run files and the platform that holds the
        // supervisor.
        register_shell(host, "de", files, started_at, std::move(with_supervision));
        host.start([this](fw::RunEvent& event) { handle_run_event(host, event, engine_link); });
        // The CSV folder has to exist before logging is switched on directly in SpikeState.
        fs::create_directories(files.csv_path.parent_path());
        host.state<SpikeState>().logging = true;
    }

    test::TestHome home;
    // Run file names are built from the test home's Diagnostics folder and a fixed run stamp.
    const RunFiles files = run_files(home.path() / "Diagnostics", "20261210-174322");
    std::optional<supervision::Supervisor> supervisor;
};

TEST_F(ShellWithDiagnostics, CueLinesOfTheControllerAndTheEnginesPanelShareTheRunsCueLog) {
    start_with_diagnostics();
    host.state<cue::CueController>().hint_log(3, "renderer=web");
    // The third argument, 812.6, shows up rounded as total_ms=813, and the revision in that line
    // is the second argument, 7.
    native_bridge::receive_cue(2, 7, 812.6);
    const std::vector<std::string> lines = lines_of(files.hint_log_path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" rev=3 renderer=web")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" rev=7 native-cue committed total_ms=813")) << lines[1];
}

TEST_F(ShellWithDiagnostics, TheSupervisionLoopShowsItsStatusAndWritesTheRunsRows) {
    start_with_diagnostics();
    ASSERT_TRUE(supervisor.has_value());
    NativeState& native = host.state<NativeState>();
    // Engine running in state 2: the supervision pass turns this into the German status "Kamera
    // nicht verbunden".
    native.running = true;
    native.engine_state = 2;
    supervisor->supervise_once();
    EXPECT_EQ(host.menu_item("status")->text, "Kamera nicht verbunden");

    const std::vector<std::string> lines = lines_of(files.csv_path);
    ASSERT_EQ(lines.size(), 1u) << "the switch writes the header; here only the row";
    const std::vector<std::string> row = test::row_fields(lines[0]);
    // Each row has 95 fields; field 7 is true because the main window is shown after setup.
    ASSERT_EQ(row.size(), 95u);
    EXPECT_EQ(row[7], "true") << "the main window is shown";
    EXPECT_EQ(row[8], "false");
}

}  // namespace
}  // namespace morvi
