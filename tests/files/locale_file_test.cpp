// The locale file: read like every store, whatever stands at its name, and written atomically
// and privately.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files/locale_file.h"
#include "preferences/json_file_preferences.h"
#include "support/environment_fixture.h"
#include "support/scoped_environment.h"
#include "support/scoped_umask.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// Reads every byte. When nothing stands at the path the stream fails to open and the result is
// empty.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, std::string_view text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when the next line runs.
    std::ofstream(path, std::ios::binary) << text;
}

// lstat reports a link itself rather than its target. The 07777 mask keeps the permission, setuid,
// setgid and sticky bits, so 0600 compares exactly. On failure the zeroed struct gives 0.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The log lines a call wrote.
struct Log {
    // The sink captures this, so the Log must outlive every call that is handed the sink.
    LogLine sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
    std::vector<std::string> lines;
};

// A home of the test's own, with Morvi's folder where the application puts it.
class LocaleFileTest : public ::testing::Test {
  protected:
    // Members are built before SetUp runs, so locale_file() already sees the test's HOME and
    // XDG_DATA_HOME. The ASSERT ends the test when no location comes back.
    void SetUp() override {
        ASSERT_TRUE(locale_file().has_value());
        file_ = *locale_file();
        fs::create_directories(file_.parent_path());
    }

    TempFolder home_;
    // Members are built in declaration order, so home_ exists before the variables point into it.
    // They are destroyed in reverse, so the variables are restored before the folder goes.
    test::ScopedEnvironment homeVariable_{"HOME", home_.path().string()};
    test::ScopedEnvironment dataVariable_{"XDG_DATA_HOME", (home_.path() / "data").string()};
    fs::path file_;
};

// The prefix check shows that the variables set by the fixture reach the lookup, so the tests
// never touch a real home.
TEST_F(LocaleFileTest, LivesInMorvisFolderBesideThePreferences) {
    EXPECT_EQ(file_.filename(), "locale");
    EXPECT_EQ(file_.parent_path(), JsonFilePreferences::defaultFile()->parent_path());
    EXPECT_TRUE(file_.string().starts_with(home_.path().string())) << file_;
}

// name labels the case in the trace, place puts something at the name, language is the expected
// result, and logLines is how many lines the read must log.
struct ReadCase {
    const char* name;
    std::function<void(const fs::path& file)> place;
    std::optional<std::string> language;
    std::size_t logLines;
};

// Absence and a dangling link are quiet. Every other case yielding nothing logs one line naming
// the file, since 5002 bytes already exceed the size limit. The FIFO and /dev/zero cases pass only
// if reading neither blocks nor reads without end.
TEST_F(LocaleFileTest, OnlyASmallRegularFileNamingALanguageIsAStoredChoice) {
    const std::vector<ReadCase> cases{
        {"a language", [](const fs::path& file) { write(file, "en\n"); }, "en", 0},
        {"nothing there", [](const fs::path&) {}, std::nullopt, 0},
        {"a link to a language",
         [](const fs::path& file) {
             write(file.parent_path() / "chosen", "de\n");
             fs::create_symlink("chosen", file);
         },
         "de", 0},
        {"a link to nowhere", [](const fs::path& file) { fs::create_symlink("gone", file); },
         std::nullopt, 0},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, std::nullopt, 1},
        {"a FIFO without a writer",
         [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, std::nullopt, 1},
        {"a link to an endless device",
         [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, std::nullopt, 1},
        {"a sparse file of one GiB",
         [](const fs::path& file) {
             write(file, "en\n");
             // resize_file leaves a sparse file that takes little disk but reports 2^30 bytes, so
             // only its reported size can reject it.
             fs::resize_file(file, std::uintmax_t{1} << 30);
         },
         std::nullopt, 1},
        {"a language padded beyond a few KiB",
         [](const fs::path& file) { write(file, "en" + std::string(5000, ' ')); }, std::nullopt, 1},
        {"bytes that are not UTF-8", [](const fs::path& file) { write(file, "\xff\xfe\xfd"); },
         std::nullopt, 1},
        {"another language", [](const fs::path& file) { write(file, "fr\n"); }, std::nullopt, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the previous case left, a folder included, and takes a link
        // rather than what it leads to.
        fs::remove_all(file_);
        c.place(file_);
        Log log;
        EXPECT_EQ(stored_language(file_, log.sink()), c.language);
        ASSERT_EQ(log.lines.size(), c.logLines);
        if (c.logLines > 0) {
            // The first line must contain the full path, so the log tells which file was skipped.
            EXPECT_NE(log.lines.front().find(file_.string()), std::string::npos) << log.lines[0];
        }
    }
    fs::remove_all(file_);
}

TEST_F(LocaleFileTest, TheStoredChoiceWinsOverTheSystemAndABadFileLeavesItToTheSystem) {
    const Environment german = test::environment_of({{"LANG", "de_DE.UTF-8"}});
    const Environment english = test::environment_of({{"LANG", "en_GB.UTF-8"}});
    Log log;
    // No file exists yet here, so German comes from LANG.
    EXPECT_EQ(interface_language(file_, german, log.sink()), "de");
    // With no file location at all, the environment alone decides.
    EXPECT_EQ(interface_language(std::nullopt, english, log.sink()), "en");

    write(file_, "en\n");
    // The stored "en" beats the German LANG and is read without a log line.
    EXPECT_EQ(interface_language(file_, german, log.sink()), "en");
    EXPECT_TRUE(log.lines.empty());

    fs::remove(file_);
    fs::create_directory(file_);
    // The folder is unreadable as a choice, so the read logs one line and LANG's German is used.
    EXPECT_EQ(interface_language(file_, german, log.sink()), "de");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(LocaleFileTest, StoringWritesTheCodePrivatelyAndReplacesWhatWasThere) {
    // The folder is removed so that storing must create it. Umask 0 shows that 0600 and 0700 come
    // from the code, not from the process mask.
    fs::remove_all(file_.parent_path());
    const ScopedUmask open{0};
    Log log;
    store_language(file_, "en", log.sink());
    EXPECT_EQ(read(file_), "en\n");
    EXPECT_EQ(mode_of(file_), 0600u);
    EXPECT_EQ(mode_of(file_.parent_path()), 0700u);

    // A second store replaces the existing file and keeps it at 0600.
    store_language(file_, "de", log.sink());
    EXPECT_EQ(read(file_), "de\n");
    EXPECT_EQ(mode_of(file_), 0600u);
    EXPECT_TRUE(log.lines.empty());
    // Nothing but the file is left in the folder: no temporary file of the write.
    EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), {}), 1);
}

// The first store swaps the link for a regular file without writing "en" through it, which is why
// "chosen" still holds "de". The second store finds that regular file, so there is only one log
// line.
TEST_F(LocaleFileTest, ALinkAtTheNameIsReplacedToldOnceAndItsTargetKept) {
    Log log;
    write(file_.parent_path() / "chosen", "de\n");
    fs::create_symlink("chosen", file_);
    store_language(file_, "en", log.sink());
    store_language(file_, "de", log.sink());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file_)));
    EXPECT_EQ(read(file_), "de\n");
    EXPECT_EQ(mode_of(file_), 0600u);
    EXPECT_EQ(read(file_.parent_path() / "chosen"), "de\n");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("symbolic link"), std::string::npos) << log.lines[0];
    EXPECT_EQ(stored_language(file_, log.sink()), "de");
}

// The folder and its content stay. The second call meets the same folder yet logs nothing, so the
// refusal is reported only once.
TEST_F(LocaleFileTest, AFolderAtTheNameIsLeftAsItIsAndToldOnce) {
    Log log;
    fs::create_directory(file_);
    write(file_ / "inside", "kept");
    store_language(file_, "en", log.sink());
    store_language(file_, "en", log.sink());
    EXPECT_EQ(read(file_ / "inside"), "kept");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("a folder stands at its name"), std::string::npos) << log.lines[0];
}

// The name alone goes, as a store's write replaces it: never what a link leads to, a FIFO's
// reader or a folder. Whatever but a regular file went is told, once.
TEST_F(LocaleFileTest, RemovingTakesWhateverStandsAtTheNameButNeverAFolder) {
    Log log;
    write(file_, "en\n");
    remove_stored_language(file_, log.sink());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_)));
    // Nothing stands at the name any more, so the call neither fails nor logs.
    remove_stored_language(file_, log.sink());  // already gone: nothing happens
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();

    const fs::path chosen = file_.parent_path() / "chosen";
    write(chosen, "de\n");
    fs::create_symlink("chosen", file_);
    remove_stored_language(file_, log.sink());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_)));
    EXPECT_EQ(read(chosen), "de\n");
    ASSERT_EQ(log.lines.size(), 1u);
    // The line gives the path, then the link's text as stored; here that is "chosen", relative to
    // the folder.
    EXPECT_NE(log.lines[0].find(file_.string() + ": removed the symbolic link to chosen"),
              std::string::npos)
        << log.lines[0];

    fs::create_symlink("/dev/zero", file_);
    remove_stored_language(file_, log.sink());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_)));
    // Only the link goes: the device it led to remains.
    EXPECT_TRUE(fs::exists("/dev/zero"));

    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    remove_stored_language(file_, log.sink());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_)));
    // The FIFO and the second link add no line: only the first removal of something other than a
    // regular file is told.
    EXPECT_EQ(log.lines.size(), 1u) << "told again";

    fs::create_directory(file_);
    remove_stored_language(file_, log.sink());
    // A folder at the name is never removed, whatever it holds.
    EXPECT_TRUE(fs::is_directory(file_));
}

}  // namespace
}  // namespace morvi
