/*
 * Runs the real supervision thread against a CSV with its header already written, while two helper
 * threads change the heartbeat and engine records, and checks every row it appends. The records
 * and the status counter are allocated and never freed because the detached thread keeps reading
 * them after the test. The test waits for five rows, stops the helpers, and then turns logging off
 * before the temporary folder goes.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/csv_columns.h"
#include "diagnostics/local_time.h"
#include "main/diagnostics/row_fields.h"
#include "supervision/supervision_thread.h"
#include "support/temp_folder.h"

namespace morvi::supervision {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Re-reads the whole file on each call, so the polling loop sees rows as the thread appends them;
// a last line without a newline is still returned.
std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The real thread on the real clocks, with a short period, while the page sends heartbeats and
// the engine reports frames from threads of their own. The records are never released: the
// detached thread outlives the test.
TEST(SupervisionThread, WritesWholeRowsWhileOthersChangeTheRecords) {
    const TempFolder folder;
    const fs::path csv = folder.path() / "morvi-alpha-log-20261210-174322.csv";
    // Rows are checked from the second line on, so the first line must be this header.
    std::ofstream(csv, std::ios::binary) << diagnostics::csv_header();

    auto* spike = new SpikeState(csv, std::chrono::steady_clock::now());
    auto* page = new AlphaUiState;
    auto* native = new NativeState;
    auto* samples = new DiagnosticState;
    auto* statuses = new std::atomic<int>{0};
    native->running = true;
    native->engine_state = 2;
    native->device_flags = 1;
    spike->logging = true;

    // The hooks report the main window as visible and not minimised, and read the steady clock and
    // the real local time; passes run every 20 ms.
    start_supervision_thread(
        Supervisor(SupervisedRecords{*spike, *page, *native, *samples},
                   SupervisionHooks{[statuses](const std::string&) { ++*statuses; },
                                    [] { return std::optional<bool>(true); },
                                    [] { return std::optional<bool>(false); },
                                    [] { return std::chrono::steady_clock::now(); },
                                    diagnostics::local_now},
                   diagnostics::BuildColumns{"0.2.2", "0123456789abcdef0123456789abcdef01234567"}),
        20ms);

    std::atomic<bool> done{false};
    std::thread heartbeat([&] {
        while (!done) {
            ++spike->tick_count;
            spike->visibility.set("visible");
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread engine([&] {
        while (!done) {
            native->last_frame_at.set(std::chrono::steady_clock::now());
            native->last_raw_frame_at.set(std::chrono::steady_clock::now());
            native->hint_active.exchange(true);
            ++native->frames_total;
            std::this_thread::sleep_for(1ms);
        }
    });

    const auto give_up = std::chrono::steady_clock::now() + 20s;
    // Six lines are the header plus five rows; the 20 s bound stops a stalled thread from hanging
    // the suite.
    while (lines_of(csv).size() < 6 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    done = true;
    heartbeat.join();
    engine.join();
    // The thread goes on after the test; it writes nothing more into a folder about to go.
    spike->logging = false;

    const std::vector<std::string> lines = lines_of(csv);
    ASSERT_GE(lines.size(), 6u);
    const std::regex stamp(
        R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d{2}:\d{2})");
    // Each row needs the full column count, a local timestamp with an optional milli-, micro- or
    // nanosecond fraction and a UTC offset, and the build version. Column 9 stays -1 because no
    // diagnostic sample is ever received.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::vector<std::string> row = test::row_fields(lines[index]);
        ASSERT_EQ(row.size(), diagnostics::kCsvColumnCount) << lines[index];
        EXPECT_TRUE(std::regex_match(row[0], stamp)) << row[0];
        EXPECT_EQ(row[5], "0.2.2");
        EXPECT_EQ(row[9], "-1");
    }
    // A running engine in state 2 shows one status text per pass, so five rows mean at least five
    // texts.
    EXPECT_GE(statuses->load(), 5);
}

}  // namespace
}  // namespace morvi::supervision
