/*
 * Drives the diagnostics switch inside a private home folder and checks what it leaves on disk.
 * The checks cover the CSV header, file and folder modes, cleanup of old run files, the errors
 * returned when nothing can be written, the caps on rows and cue lines, and which sample is
 * stored. The fixture gives the switch a callback that records each logging request sent to the
 * engine, and a clock that reads now_. Each test can therefore check whether the engine was told,
 * and can choose the arrival time of a sample.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/csv_columns.h"
#include "diagnostics/diagnostics_files.h"
#include "diagnostics/log_files.h"
#include "support/environment_fixture.h"

namespace morvi::diagnostics {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& file, const std::string& text) {
    // Replaces any content the file already has.
    std::ofstream(file, std::ios::binary) << text;
}

// A home folder of the test's own with the run's files in its diagnostics folder, and the
// engine's log switch and the monotonic clock recorded.
class DiagnosticsFilesTest : public ::testing::Test {
  protected:
    // Members are declared in the order their initializers need them. folder_ comes before the
    // paths built from it, and switch_ comes last, after every member it is handed.
    DiagnosticsFilesTest()
        : folder_(home_.path() / ".local/share/morvi/Diagnostics"),
          spike_(folder_ / "morvi-alpha-log-20261210-174322.csv", MonotonicInstant{}),
          hint_log_path_(folder_ / "morvi-alpha-hints-20261210-174322.log"),
          switch_(
              folder_, spike_, samples_, [this](bool on) { engine_logging_.push_back(on); },
              [this] { return now_; }) {}

    const fs::path& csv() const { return spike_.csv_log_path; }

    test::TestHome home_;
    const fs::path folder_;
    SpikeState spike_;
    DiagnosticState samples_;
    const fs::path hint_log_path_;
    // Each value the switch passed to its engine callback, in order. Empty means the engine was
    // never called.
    std::vector<bool> engine_logging_;
    MonotonicInstant now_{std::chrono::seconds(100)};
    DiagnosticsSwitch switch_;
};

TEST_F(DiagnosticsFilesTest, SwitchingOnCreatesTheFolderAndWritesTheHeaderOnce) {
    ASSERT_TRUE(switch_.alpha_logging(true).ok());
    EXPECT_EQ(read_file(csv()), csv_header());
    EXPECT_EQ(fs::file_size(csv()), 1831u);
    EXPECT_TRUE(spike_.logging.load());

    const fw::CommandResult off = switch_.alpha_logging(false);
    ASSERT_TRUE(off.ok());
    // Switching off answers with the text null and leaves the CSV on disk.
    EXPECT_EQ(off.text(), "null");
    EXPECT_FALSE(spike_.logging.load());
    EXPECT_TRUE(fs::exists(csv()));

    ASSERT_TRUE(switch_.alpha_logging(true).ok());
    // The CSV already exists, so switching on again appends nothing, while the engine still
    // receives a third request.
    EXPECT_EQ(read_file(csv()), csv_header()) << "no second header";
    EXPECT_EQ(engine_logging_, (std::vector<bool>{true, false, true}));
}

TEST_F(DiagnosticsFilesTest, FilesAndFoldersArePrivateWhateverTheMask) {
    // With a zero mask, new files would be open to everyone, so the modes checked below must be
    // set by the code itself. The mask is restored before any assertion can end the test early.
    const mode_t previous = ::umask(0);
    const bool on = switch_.alpha_logging(true).ok();
    hint_log(spike_, hint_log_path_, local_now, 1, "cue");
    ::umask(previous);
    ASSERT_TRUE(on);
    for (const auto& [path, mode] :
         {std::pair{csv(), 0600u}, std::pair{hint_log_path_, 0600u}, std::pair{folder_, 0700u},
          std::pair{folder_.parent_path(), 0700u}}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, mode) << path;
    }
}

TEST_F(DiagnosticsFilesTest, KeepsTheEighteenNewestRunFilesAndNeverTheCameraLog) {
    fs::create_directories(folder_);
    const auto base = fs::file_time_type::clock::now() - 1h;
    std::vector<std::string> names;
    // 25 old run files alternate between CSV and cue log, each one minute newer than the one
    // before. Their numbers count down from 100 to 76, so keeping files by name order would keep
    // the wrong ones.
    for (int index = 0; index < 25; ++index) {
        // Listing order and age differ: names count down while times count up.
        const std::string name = (index % 2 == 0 ? "morvi-alpha-log-" : "morvi-alpha-hints-") +
                                 std::to_string(100 - index) + (index % 2 == 0 ? ".csv" : ".log");
        write_file(folder_ / name, "x");
        fs::last_write_time(folder_ / name, base + std::chrono::minutes(index));
        names.push_back(name);
    }
    const fs::path camera_log = folder_ / "morvi-native-camera-debug.txt";
    write_file(camera_log, "camera");
    // The camera log is ten hours older than every run file, yet it must survive because it is not
    // a run file.
    fs::last_write_time(camera_log, base - 10h);
    // A link to nothing has no readable time: it counts as the oldest.
    fs::create_symlink(folder_ / "gone", folder_ / "morvi-alpha-dangling");

    ASSERT_TRUE(switch_.alpha_logging(true).ok());

    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
        left.insert(entry.path().filename().string());
    }
    // Indices 0 to 6 are the seven oldest and are removed, along with the dangling link. The 18
    // newer files remain, plus the camera log and the CSV that switching on creates.
    std::set<std::string> expected(names.begin() + 7, names.end());
    expected.insert(camera_log.filename().string());
    expected.insert(csv().filename().string());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(read_file(csv()), csv_header());
}

TEST_F(DiagnosticsFilesTest, AFileWhereTheFolderBelongsIsAnsweredWithoutCallingTheEngine) {
    fs::create_directories(home_.path());
    // A regular file where a parent folder belongs makes creating the diagnostics folder fail.
    write_file(home_.path() / ".local", "not a folder");
    ASSERT_TRUE(fs::is_regular_file(home_.path() / ".local"));
    const fw::CommandResult result = switch_.alpha_logging(true);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.text().empty());
    EXPECT_TRUE(engine_logging_.empty());
    EXPECT_FALSE(spike_.logging.load());
}

TEST_F(DiagnosticsFilesTest, InARunThatSavesNothingSwitchingOnIsAnsweredWithoutCallingTheEngine) {
    DiagnosticsSwitch nowhere(
        {}, spike_, samples_, [this](bool on) { engine_logging_.push_back(on); },
        [this] { return now_; });
    const fw::CommandResult result = nowhere.alpha_logging(true);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.text(), "no folder takes diagnostics files in this run");
    EXPECT_TRUE(engine_logging_.empty());
    EXPECT_FALSE(spike_.logging.load());
    EXPECT_FALSE(fs::exists(home_.path()));
}

TEST_F(DiagnosticsFilesTest, AHeaderThatCannotBeWrittenIsAnsweredAndChangesNothing) {
    // No byte fits into a file, as on a full disk (the signal that would end the test ignored).
    const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // A soft limit of zero bytes makes every file write fail. SIGXFSZ is ignored so the failure
    // comes back as an error instead of ending the process. Both the limit and the signal handler
    // are restored before the checks.
    const rlimit full{0, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const fw::CommandResult result = switch_.alpha_logging(true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, signal_before);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.text().empty());
    EXPECT_TRUE(engine_logging_.empty());
    EXPECT_FALSE(spike_.logging.load());
}

TEST_F(DiagnosticsFilesTest, WhatIsNoRegularFileAtTheCsvsNameIsLeftAndTheCueLogGoesOn) {
    fs::create_directories(csv());  // a folder in the CSV file's place
    write_file(csv() / "inside", "kept");
    ::testing::internal::CaptureStderr();
    // Switching on still succeeds and the engine is told, even though the CSV cannot take any
    // rows.
    const fw::CommandResult result = switch_.alpha_logging(true);
    append_csv_row(spike_, "row\n");
    append_csv_row(spike_, "row\n");
    hint_log(spike_, hint_log_path_, local_now, 1, "cue");
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.ok()) << result.text();
    EXPECT_EQ(engine_logging_, std::vector<bool>{true});
    EXPECT_EQ(read_file(csv() / "inside"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(csv()), {}), 1);
    EXPECT_NE(read_file(hint_log_path_).find("rev=1 cue"), std::string::npos);
    // One line for the CSV, however many rows it refused.
    EXPECT_NE(told.find(csv().string()), std::string::npos) << told;
    // The only line feed is the last character, so exactly one message line was printed.
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

TEST_F(DiagnosticsFilesTest, RowsAreWrittenOnlyWhileOnAndBelowTheCap) {
    append_csv_row(spike_, "off\n");
    // While logging is off, a row creates neither the folder nor the file.
    EXPECT_FALSE(fs::exists(folder_));

    ASSERT_TRUE(switch_.alpha_logging(true).ok());
    append_csv_row(spike_, "row\n");
    EXPECT_EQ(read_file(csv()), csv_header() + "row\n");

    // Deleted while on: the next row starts the file again, without a header.
    fs::remove(csv());
    append_csv_row(spike_, "again\n");
    EXPECT_EQ(read_file(csv()), "again\n");

    // The cap is checked before each write. At one byte under the cap, the 5-byte row still goes
    // in and leaves the file 4 bytes over. The next row finds the file at or over the cap and is
    // dropped.
    fs::resize_file(csv(), kLogCapacityBytes - 1);
    append_csv_row(spike_, "last\n");
    EXPECT_EQ(fs::file_size(csv()), kLogCapacityBytes - 1 + 5);
    append_csv_row(spike_, "none\n");
    EXPECT_EQ(fs::file_size(csv()), kLogCapacityBytes - 1 + 5);
}

TEST_F(DiagnosticsFilesTest, CueLinesCarryTheTimeAndRevisionWhileOn) {
    // A fixed clock makes the stamp on each cue line known in advance.
    const LocalClock clock = [] { return LocalTime{2026, 12, 10, 17, 43, 22, 123'456'789, 3600}; };
    hint_log(spike_, hint_log_path_, clock, 7, "off");
    EXPECT_FALSE(fs::exists(hint_log_path_));

    ASSERT_TRUE(switch_.alpha_logging(true).ok());
    hint_log(spike_, hint_log_path_, clock, 7, "native-cue committed total_ms=813");
    hint_log(spike_, hint_log_path_, clock, 0, "native-cue hidden");
    // Each line holds the millisecond stamp, then rev= with the revision, then the text and a line
    // feed.
    EXPECT_EQ(read_file(hint_log_path_),
              "2026-12-10T17:43:22.123 rev=7 native-cue committed total_ms=813\n"
              "2026-12-10T17:43:22.123 rev=0 native-cue hidden\n");

    // The cue log has its own cap; the CSV goes on.
    fs::resize_file(hint_log_path_, kLogCapacityBytes);
    hint_log(spike_, hint_log_path_, clock, 8, "dropped");
    // A cue log at exactly the cap takes no more lines.
    EXPECT_EQ(fs::file_size(hint_log_path_), kLogCapacityBytes);
    append_csv_row(spike_, "row\n");
    EXPECT_EQ(read_file(csv()), csv_header() + "row\n");
}

TEST_F(DiagnosticsFilesTest, OnlyANewerSampleReplacesTheStoredOne) {
    const auto send = [this](std::uint64_t sequence, MonotonicInstant at) {
        now_ = at;
        DiagnosticSample sample;
        sample.sequence = sequence;
        sample.heartbeatTotal = sequence * 10;
        // The answer is null whether the sample is kept or not.
        EXPECT_EQ(switch_.alpha_diagnostic(sample).text(), "null");
    };
    send(0, MonotonicInstant{1s});
    // A sample with sequence 0 is not stored, so no arrival time has been recorded yet.
    EXPECT_FALSE(samples_.newest.get().arrived_at.has_value());

    send(5, MonotonicInstant{2s});
    // 3 is older than the stored 5 and is ignored. The second 6 only equals the stored sequence,
    // so the arrival time stays at 4s, which shows that a sample must be strictly newer to replace
    // the stored one.
    send(3, MonotonicInstant{3s});
    send(6, MonotonicInstant{4s});
    send(6, MonotonicInstant{5s});
    const ReceivedDiagnosticSample stored = samples_.newest.get();
    EXPECT_EQ(stored.sample.sequence, 6u);
    EXPECT_EQ(stored.sample.heartbeatTotal, 60u);
    EXPECT_EQ(stored.arrived_at, MonotonicInstant{4s});
}

}  // namespace
}  // namespace morvi::diagnostics
