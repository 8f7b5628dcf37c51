/*
 * Tests the opt-in camera diagnostic log. While switched off it writes nothing; while on, it
 * appends one UTC-stamped line per call to a file under the user's data folder, stops growing at
 * kCameraLogLimit, keeps its folders and file private, and refuses to write through links or
 * FIFOs. The fixture points HOME at a temporary folder and clears XDG_DATA_HOME, so the path falls
 * back to HOME/.local/share, and a FakeClock supplies the wall time. The last two tests check the
 * stamp formatter and the message builders on their own.
 */
#include "camera/camera_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "camera/camera_log_messages.h"
#include "scheduling/fake_clock.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Each test gets a temporary HOME, so the log lands where the application puts it.
class CameraLogTest : public ::testing::Test {
  protected:
    // Root of everything the log may create; the off-state test checks that even this folder is
    // absent.
    fs::path local() const { return home_.path() / ".local"; }
    fs::path file() const {
        return local() / "share" / "morvi" / "Diagnostics" / "morvi-native-camera-debug.txt";
    }
    // Reads the whole file as bytes; a missing file reads as an empty string.
    std::string contents() const {
        std::ifstream in{file(), std::ios::binary};
        return {std::istreambuf_iterator<char>{in}, {}};
    }
    // A log file of exactly `size` bytes.
    void fill(std::uintmax_t size) {
        // The file is created empty and then extended with resize_file, so its content is zero
        // bytes; only the size matters to the limit tests.
        fs::create_directories(file().parent_path());
        std::ofstream{file(), std::ios::binary | std::ios::trunc};
        fs::resize_file(file(), size);
    }

    FakeClock clock{0, FakeClock::WallTime{seconds{1'700'000'000}}};  // 2023-11-14T22:13:20Z
    // log is built before home_ and the HOME override, which are declared later, so these tests
    // pass only if the log resolves its folder when it writes, not when it is constructed.
    CameraLog log{clock};

  private:
    TempFolder home_;
    test::ScopedEnvironment homeVariable_{"HOME", home_.path().string()};
    test::ScopedEnvironment dataVariable_{"XDG_DATA_HOME", std::nullopt};
};

TEST_F(CameraLogTest, WhileOffNothingIsCreatedNotEvenTheFolder) {
    log.diagnostic("start authorization=3");
    EXPECT_FALSE(fs::exists(local()));
}

TEST_F(CameraLogTest, LinesAreStampedInUtcAndAppendedAcrossSwitchingOffAndOn) {
    log.setEnabled(true);
    log.diagnostic("start authorization=3");
    // 61.75 s later the stamp reads 61 s later, because fractions of a second are cut, not
    // rounded.
    clock.advance(61.75);
    log.diagnostic("session running=true; interruption_status=unsupported_on_macos");
    log.setEnabled(false);
    // Lines logged while off are discarded, not kept for later.
    log.diagnostic("dropped while off");
    log.setEnabled(true);
    log.diagnostic("missing_video_connection");
    EXPECT_EQ(
        contents(),
        "2023-11-14T22:13:20Z start authorization=3\n"
        "2023-11-14T22:14:21Z session running=true; interruption_status=unsupported_on_macos\n"
        "2023-11-14T22:14:21Z missing_video_connection\n");
}

TEST_F(CameraLogTest, AFileBelowTheLimitTakesOneMoreLineAndAtTheLimitNothingMore) {
    log.setEnabled(true);
    // One byte below the limit, the next line is written whole even though it carries the file
    // past the limit; once at or past it, further lines are skipped.
    fill(kCameraLogLimit - 1);
    log.diagnostic("x");
    const std::uintmax_t grown =
        kCameraLogLimit - 1 + std::string{"2023-11-14T22:13:20Z x\n"}.size();
    EXPECT_EQ(fs::file_size(file()), grown);
    log.diagnostic("y");
    EXPECT_EQ(fs::file_size(file()), grown);

    // At exactly the limit, nothing is appended.
    fill(kCameraLogLimit);
    log.diagnostic("z");
    EXPECT_EQ(fs::file_size(file()), kCameraLogLimit);
}

TEST_F(CameraLogTest, WithoutAnApplicationFolderTheLineIsLost) {
    // The second constructor argument supplies the folder; when it returns none, the line is
    // dropped and nothing is created.
    CameraLog nowhere{clock, [] { return std::optional<fs::path>{}; }};
    nowhere.setEnabled(true);
    nowhere.diagnostic("x");
    EXPECT_FALSE(fs::exists(local()));
}

// Sets the umask for one test and restores it afterwards.
class Umask {
  public:
    // umask returns the previous mask, which the destructor puts back; copying is deleted so the
    // mask is restored exactly once.
    explicit Umask(mode_t mask) : saved_{umask(mask)} {}
    ~Umask() { umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

// lstat reports the entry itself, so a symlink's own mode is read, not its target's; the mask
// keeps only the permission, setuid, setgid and sticky bits.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(CameraLogTest, UnderUmask000TheFoldersAndTheFileArePrivate) {
    // With umask 0 nothing is masked, so the 0700 and 0600 seen must come from the log setting
    // them explicitly; the two folder levels checked are Diagnostics and morvi.
    const Umask open{0};
    log.setEnabled(true);
    log.diagnostic("x");
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(file().parent_path().parent_path()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
}

TEST_F(CameraLogTest, WhatAnEarlierRunLeftOpenToEveryoneIsMadePrivate) {
    // The file and both folders start fully open, and writing one line narrows them, so entries
    // left by an earlier run are tightened, not just new ones.
    fill(3);
    fs::permissions(file(), fs::perms::all);
    fs::permissions(file().parent_path(), fs::perms::all);
    fs::permissions(file().parent_path().parent_path(), fs::perms::all);
    log.setEnabled(true);
    log.diagnostic("x");
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(file().parent_path().parent_path()), 0700u);
}

TEST_F(CameraLogTest, ALinkOrAFifoAtTheLogsNameIsNeverWrittenThrough) {
    const Umask open{0};
    fs::create_directories(file().parent_path());
    const fs::path target = local() / "elsewhere.txt";
    std::ofstream{target} << "untouched\n";
    // The log's name is a symlink to a file outside the folder; both lines must leave the target
    // unchanged and the link in place.
    fs::create_symlink(target, file());
    log.setEnabled(true);
    ::testing::internal::CaptureStderr();
    log.diagnostic("x");
    log.diagnostic("x again");
    std::ifstream in{target};
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>{in}, {}), "untouched\n");
    EXPECT_TRUE(fs::is_symlink(file()));

    // Opening a FIFO for writing would wait for a reader forever; the line is dropped instead.
    fs::remove(file());
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    log.diagnostic("y");
    // The FIFO is neither written nor replaced.
    EXPECT_TRUE(fs::is_fifo(file()));
    // Told once for the log's name, not at every line.
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(file().string()), std::string::npos) << told;
    // A single newline at the very end means one warning covered all three refused lines, for both
    // the link and the FIFO.
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

TEST(CameraLogStamp, WholeSecondsInUtc) {
    using Time = Clock::WallTime;
    EXPECT_EQ(utcStamp(Time{seconds{0}}), "1970-01-01T00:00:00Z");
    // The 999 ms are dropped from the stamp rather than rounded up.
    EXPECT_EQ(utcStamp(Time{seconds{1'700'000'000} + milliseconds{999}}), "2023-11-14T22:13:20Z");
    // Negative milliseconds fall to the previous second, not toward zero.
    EXPECT_EQ(utcStamp(Time{milliseconds{-500}}), "1969-12-31T23:59:59Z");
    // A leap day exercises the calendar conversion.
    EXPECT_EQ(utcStamp(Time{seconds{951'825'600}}), "2000-02-29T12:00:00Z");
}

// Each builder yields the exact text written to the log. Input errors print code before domain,
// runtime errors domain before code, and a missing runtime error prints domain unknown, code 0.
// startupPhaseMessage cuts elapsed time to whole milliseconds, turns negatives and NaN into 0, and
// caps huge values at 9200000000000000000.
TEST(CameraLogMessages, EachKindOfLine) {
    CameraDevice camera;
    camera.localizedName = "HD Pro Webcam C920";
    camera.deviceType = CameraDeviceType::External;
    camera.transportType = 1;
    struct Case {
        std::string message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {startAuthorizationMessage(CameraAuthorization::Denied), "start authorization=2"},
        {selectedMessage(camera, {true, false}),
         "selected name=HD Pro Webcam C920 type=external connected=true suspended=false "
         "transport=1"},
        {inputErrorMessage({-11814, "posix"}), "input_error code=-11814 domain=posix"},
        {presetMessage("640x480", false, true), "preset=640x480 detail=false fallback=true"},
        {graphMessage({1, 1, 1, {1448695129, 1196444237}}),
         "graph inputs=1 outputs=1 connections=1 pixel_formats=[1448695129,1196444237]"},
        {graphMessage({1, 1, 0, {}}), "graph inputs=1 outputs=1 connections=0 pixel_formats=[]"},
        {sessionRunningMessage(false),
         "session running=false; interruption_status=unsupported_on_macos"},
        {deviceMessage({false, true}), "device connected=false suspended=true"},
        {startupPhaseMessage(3, 1234.99), "startup phase=3 elapsed_ms=1234"},
        {startupPhaseMessage(2, -5), "startup phase=2 elapsed_ms=0"},
        {startupPhaseMessage(4, std::numeric_limits<double>::quiet_NaN()),
         "startup phase=4 elapsed_ms=0"},
        {startupPhaseMessage(4, 1e300), "startup phase=4 elapsed_ms=9200000000000000000"},
        {runtimeErrorMessage(CameraError{19, "posix"}), "runtime_error domain=posix code=19"},
        {runtimeErrorMessage(std::nullopt), "runtime_error domain=unknown code=0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, c.expected);
}

}  // namespace
}  // namespace morvi
