/*
 * Checks how a run's stamp and file names follow from the local start time, and how a session id
 * is read back from a log's path.
 */
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_files.h"

namespace morvi {
namespace {

TEST(RunFiles, NamesFollowTheLocalStartTime) {
    std::tm start{};
    start.tm_year = 2026 - 1900;
    // tm_mon counts from 0, so 11 is the twelfth month and prints as 12 in the stamp; tm_year
    // counts from 1900.
    start.tm_mon = 11;
    start.tm_mday = 10;
    start.tm_hour = 7;
    start.tm_min = 3;
    start.tm_sec = 9;
    EXPECT_EQ(run_stamp(start), "20261210-070309");

    const RunFiles files = run_files("/home/u/Diagnostics", "20261210-070309");
    EXPECT_EQ(files.csv_path, "/home/u/Diagnostics/morvi-alpha-log-20261210-070309.csv");
    EXPECT_EQ(files.session_id, "20261210-070309");
    EXPECT_EQ(files.hint_log_path, "/home/u/Diagnostics/morvi-alpha-hints-20261210-070309.log");
}

TEST(RunFiles, TheSessionIdFallsBackWhenTheNameIsNotAsExpected) {
    // A name with the log's prefix and the .csv suffix yields its middle part, so an empty middle
    // gives an empty id. Other names, and the middle made of the byte 0xff, give "session".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/d/morvi-alpha-log-20261210-070309.csv", "20261210-070309"},
        {"/d/morvi-alpha-log-.csv", ""},
        {"/d/other-20261210.csv", "session"},
        {"/d/", "session"},
        {"/d/morvi-alpha-log-\xff.csv", "session"},
    };
    for (const auto& [path, id] : cases) {
        EXPECT_EQ(session_id(path), id) << path;
    }
}

}  // namespace
}  // namespace morvi
