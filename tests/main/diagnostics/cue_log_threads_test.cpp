/*
 * Has six threads write 200 cue lines each into one log at the same time, then reads the file back
 * to prove that no line was torn, lost or written twice.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_files.h"
#include "support/environment_fixture.h"

namespace morvi::diagnostics {
namespace {

// The UI thread, fade threads and hide timers append cue lines at once, without a lock between
// them: every line must arrive whole.
TEST(CueLogThreads, LinesFromManyThreadsStayWhole) {
    test::TestHome home;
    std::filesystem::create_directories(home.path());
    SpikeState spike(home.path() / "morvi-alpha-log-20261210-174322.csv", MonotonicInstant{});
    // Logging is set directly instead of through the switch, because cue lines are written only
    // while logging is on.
    spike.logging = true;
    const std::filesystem::path log = home.path() / "morvi-alpha-hints-20261210-174322.log";
    // Long lines make a write that was split between threads show up as a line without its padding
    // tail.
    const std::string padding(200, 'x');

    constexpr int kThreads = 6;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([&, thread] {
            for (int line = 0; line < kLines; ++line) {
                hint_log(spike, log, local_now, static_cast<std::uint64_t>(thread),
                         "line=" + std::to_string(line) + " " + padding);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }

    std::ifstream in(log, std::ios::binary);
    std::set<std::string> seen;
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        ASSERT_TRUE(line.ends_with(" " + padding)) << line;
        const std::size_t revision = line.find(" rev=");
        ASSERT_NE(revision, std::string::npos) << line;
        // The text from " rev=" onward holds the thread and line number and leaves out the
        // timestamp, which can repeat. Exactly 1200 distinct keys among 1200 lines means each
        // write landed once and whole.
        seen.insert(line.substr(revision));
    }
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace morvi::diagnostics
