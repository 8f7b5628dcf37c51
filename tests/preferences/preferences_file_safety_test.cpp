// What stands at the preferences file's name, or beside it, never hangs, eats or loses anything.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "preferences/json_file_preferences.h"
#include "preferences_file_fixture.h"
#include "support/hang_guard.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using JsonFilePreferencesTest = PreferencesFileTest;

using test::HangGuard;

// One parameter case: place puts something other than a store at the file's name before the store
// opens, and kept later inspects the set-aside path.
struct NotAStoreCase {
    const char* name;
    // Puts something at the store's name.
    std::function<void(const fs::path& file)> place;
    // Checks that what was there is kept aside unchanged.
    std::function<void(const fs::path& aside)> kept;
};

void PrintTo(const NotAStoreCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonFilePreferencesNotAStoreTest : public JsonFilePreferencesTest,
                                         public ::testing::WithParamInterface<NotAStoreCase> {};

TEST_P(JsonFilePreferencesNotAStoreTest, StartsOnDefaultsAndKeepsItAside) {
    // Only the parent is created here, so place adds the object at the name itself.
    fs::create_directories(file.parent_path());
    GetParam().place(file);
    ::testing::internal::CaptureStderr();
    {
        // Opening and the first save happen inside the guard's scope; opening a FIFO can block,
        // and reading through a link to /dev/zero never reaches an end of file.
        const HangGuard guard(10);
        JsonFilePreferences prefs(file);
        EXPECT_FALSE(prefs.contains("on"));
        ASSERT_TRUE(prefs.set("on", true));
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    const auto aside = set_aside_files();
    ASSERT_EQ(aside.size(), 1u);
    // The log says where the file went.
    EXPECT_THAT(log, HasSubstr("moved aside to " + aside.front().string()));
    GetParam().kept(aside.front());
    // symlink_status does not follow links, so this shows that a regular file, not a link, now
    // stands at the name.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(JsonFilePreferences(file).getBool("on"), true);
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, JsonFilePreferencesNotAStoreTest,
    ::testing::Values(
        NotAStoreCase{"Fifo",
                      [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
                      [](const fs::path& aside) { EXPECT_TRUE(fs::is_fifo(aside)); }},
        NotAStoreCase{
            "LinkToDevZero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
            [](const fs::path& aside) { EXPECT_EQ(fs::read_symlink(aside), "/dev/zero"); }},
        NotAStoreCase{"Oversized",
                      [](const fs::path& file) {
                          std::ofstream(file, std::ios::binary) << "{";
                          // resize_file fills the new length with zero bytes, which gives a file
                          // exactly one byte past kLargestFile.
                          fs::resize_file(file, JsonFilePreferences::kLargestFile + 1);
                      },
                      [](const fs::path& aside) {
                          // The set-aside file keeps its full size, so nothing was cut off when it
                          // was moved.
                          EXPECT_EQ(fs::file_size(aside), JsonFilePreferences::kLargestFile + 1);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonFilePreferencesTest, NothingLargerThanWhatWouldBeReadIsWritten) {
    JsonFilePreferences prefs(file);
    ASSERT_TRUE(prefs.set("small", std::int64_t{1}));
    const std::string before = read(file);
    ::testing::internal::CaptureStderr();
    // A value of kLargestFile characters makes the saved JSON larger than kLargestFile. The store
    // must refuse it, so it never writes a file that its own reader would set aside. stderr is
    // captured only to keep the log quiet.
    EXPECT_FALSE(prefs.set("big", std::string(JsonFilePreferences::kLargestFile, 'x')));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read(file), before);
}

TEST_F(JsonFilePreferencesTest, StaleTemporaryFilesAreRemovedAtStart) {
    write(file, R"({"on": true})");
    const fs::path folder = file.parent_path();
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    // Stale names are the file name, a dot and six letters or digits, each aged five minutes by
    // the loop below.
    const std::vector<std::string> stale = {"preferences.json.Ab12Cd", "preferences.json.zzzzzz"};
    // A save in progress, other names, and what was kept aside earlier all stay.
    const std::vector<std::string> kept = {"preferences.json.Fresh1",
                                           "preferences.json.Ab12C",
                                           "preferences.json.Ab12Cde",
                                           "preferences.json.Ab-2Cd",
                                           "preferences.json.corrupt-20260101T000000Z",
                                           "other.Ab12Cd"};
    for (const auto& name : stale) {
        write(folder / name, "{");
        fs::last_write_time(folder / name, old);
    }
    // Every kept name except Fresh1 is aged like the stale ones, so its name alone must keep it.
    // Fresh1 has a matching name and is spared only because it is recent.
    for (const auto& name : kept) {
        write(folder / name, "{");
        if (name != "preferences.json.Fresh1")
            fs::last_write_time(folder / name, old);
    }

    ::testing::internal::CaptureStderr();
    JsonFilePreferences prefs(file);
    // The log must report how many files were removed, which is two here.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("removed 2"));
    EXPECT_EQ(prefs.getBool("on"), true);
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// Someone who keeps the file in a synced folder: what the link leads to is read, and the first
// save puts the store itself at the name, so that nothing of the run is lost after a restart.
TEST_F(JsonFilePreferencesTest, ALinkAtTheNameIsReadThenReplacedByTheStoreItsTargetKept) {
    const fs::path elsewhere = dir / "dotfiles" / "morvi.json";
    write(elsewhere, R"({"kept": 1})");
    fs::create_directories(file.parent_path());
    // The link target is relative and resolves from the link's folder, so it leads to
    // dir/dotfiles/morvi.json.
    fs::create_symlink(fs::path("..") / "dotfiles" / "morvi.json", file);
    ::testing::internal::CaptureStderr();
    {
        JsonFilePreferences prefs(file);
        EXPECT_EQ(prefs.getInteger("kept"), 1);
        EXPECT_TRUE(prefs.set("on", true));
        EXPECT_TRUE(prefs.set("again", true));
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The target is unchanged and no temporary file appeared beside it; the saves went to the
    // link's own name and replaced the link with a regular file.
    EXPECT_EQ(read(elsewhere), R"({"kept": 1})");
    EXPECT_THAT(names_in(elsewhere.parent_path()), UnorderedElementsAre("morvi.json"));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_THAT(names_in(file.parent_path()), UnorderedElementsAre("preferences.json"));
    // One line, however often the store is saved.
    EXPECT_THAT(log, HasSubstr("symbolic link"));
    EXPECT_THAT(log, HasSubstr("dotfiles/morvi.json"));
    // The only newline is the last character, so the two saves produced exactly one log line.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;

    JsonFilePreferences restarted(file);
    EXPECT_EQ(restarted.getInteger("kept"), 1);
    EXPECT_EQ(restarted.getBool("on"), true);
    EXPECT_EQ(restarted.getBool("again"), true);
}

// A folder that appears at the name after the start refuses every save, told once.
TEST_F(JsonFilePreferencesTest, AFolderAtTheNameRefusesTheSavesAndIsToldOnce) {
    JsonFilePreferences prefs(file);
    // The folder appears after construction, so the store meets it only when it saves.
    fs::create_directories(file);
    write(file / "inside", "kept");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.set("on", true));
    EXPECT_FALSE(prefs.set("again", true));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(prefs.getBool("on"), true) << "kept for the run";
    EXPECT_EQ(read(file / "inside"), "kept");
    // Nothing else was created beside the folder, and its contents were left untouched.
    EXPECT_THAT(names_in(file.parent_path()), UnorderedElementsAre("preferences.json"));
    EXPECT_THAT(log, HasSubstr("a folder stands at its name"));
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}

TEST_F(JsonFilePreferencesTest, UnderUmask000TheFolderAndTheFileArePrivate) {
    // With umask 0, newly made folders and files would otherwise get wide permissions, so the
    // store must set private modes itself. The old mask is restored before any assert can return
    // early.
    const mode_t saved = umask(0);
    fs::create_directories(file.parent_path());
    // file's folder already exists with full permissions, so the store must tighten a folder it
    // did not create; fresh checks two levels of folders that the store creates.
    fs::permissions(file.parent_path(), fs::perms::all);  // as an earlier run may have left it
    const fs::path fresh = dir / "Fresh" / "Morvi" / "preferences.json";
    const bool stored =
        JsonFilePreferences(file).set("on", true) && JsonFilePreferences(fresh).set("on", true);
    umask(saved);
    ASSERT_TRUE(stored);
    struct stat info {};
    for (const fs::path& folder :
         {file.parent_path(), fresh.parent_path(), fresh.parent_path().parent_path()}) {
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    for (const fs::path& path : {file, fresh}) {
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(JsonFilePreferencesTest, WithoutAFileTheValuesLastForTheRunOnly) {
    ::testing::internal::CaptureStderr();
    // With no path, values live only in memory: set returns false, the value can still be read,
    // and nothing appears in the test folder.
    JsonFilePreferences prefs(std::nullopt);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("no home folder"));
    EXPECT_FALSE(prefs.set("on", true));
    EXPECT_EQ(prefs.getBool("on"), true);
    EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(JsonFilePreferencesTest, AStoreThatMayNotWriteReadsItsFileAndChangesNothingInTheFolder) {
    const fs::path folder = file.parent_path();
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const std::vector<std::string> stores = {R"({"on": true})", "[true]"};
    for (const std::string& stored : stores) {
        write(file, stored);
        write(folder / "preferences.json.Ab12Cd", "{");  // what an interrupted save left
        fs::last_write_time(folder / "preferences.json.Ab12Cd", old);

        ::testing::internal::CaptureStderr();
        // With false as the second argument, set fails but keeps the value, the file is not
        // replaced, an unreadable file is not moved aside and the aged temporary file is not
        // removed.
        JsonFilePreferences prefs(file, false);
        const std::string log = ::testing::internal::GetCapturedStderr();
        // Only the object store yields the key; the array file is left unread but stays in place.
        EXPECT_EQ(prefs.contains("on"), stored == R"({"on": true})") << stored;
        EXPECT_FALSE(prefs.set("volume", 0.25));
        EXPECT_EQ(prefs.getDouble("volume"), 0.25);
        EXPECT_EQ(read(file), stored);
        EXPECT_THAT(names_in(folder),
                    UnorderedElementsAre("preferences.json", "preferences.json.Ab12Cd"));
        // The folder was reported once at start; a bad file is still worth its own line.
        EXPECT_EQ(log.find("volume"), std::string::npos) << log;
        // For the array, the log still says the bad file was left as it is.
        if (stored == "[true]") {
            EXPECT_THAT(log, HasSubstr("left as it is"));
        }
    }

    // Where the folder itself cannot be reached there is simply nothing stored; the folder was
    // reported once at start.
    const std::vector<std::function<void(const fs::path&)>> blocked = {
        [](const fs::path& in_the_way) { write(in_the_way, "a file"); },
        [](const fs::path& in_the_way) { fs::create_symlink(in_the_way, in_the_way); },
    };
    for (const auto& block : blocked) {
        const fs::path in_the_way = dir / "blocked";
        // Clears what the previous case left at this name.
        fs::remove_all(in_the_way);
        // The first case writes a plain file where the Morvi folder's parent must be; the second
        // makes a link that points to itself and so cannot be resolved.
        block(in_the_way);
        ::testing::internal::CaptureStderr();
        JsonFilePreferences prefs(in_the_way / "Morvi" / "preferences.json", false);
        // In both cases the test expects nothing on stderr at construction, and the store starts
        // empty.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(prefs.contains("on"));
    }
}

// A store whose folder took no files, at start or at a save, and takes files again.
struct FolderBackCase {
    const char* name;
    const char* stored;  // the file at start; nothing when null
    bool writable;       // at start
    bool changed;        // a change is made while the folder takes no files
    const char* saved;   // the file afterwards, as JSON; null: the file is as it was stored
};

void PrintTo(const FolderBackCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonFilePreferencesFolderBackTest : public JsonFilePreferencesTest,
                                          public ::testing::WithParamInterface<FolderBackCase> {};

TEST_P(JsonFilePreferencesFolderBackTest, SavesWhatItHoldsAndMovesAnUnreadableFileAsideFirst) {
    const FolderBackCase& c = GetParam();
    if (c.stored != nullptr) {
        write(file, c.stored);
    }
    // A writable store's folder taking no files: a file where it would be made.
    const bool blocked = c.writable && c.stored == nullptr;
    if (blocked) {
        write(file.parent_path(), "in the way");
    }
    ::testing::internal::CaptureStderr();
    JsonFilePreferences prefs(file, c.writable);
    if (c.changed) {
        // A change made while no file can be written must fail yet still be held in memory.
        EXPECT_FALSE(prefs.set("volume", 0.25));
    }
    if (blocked) {
        // Removes the obstacle so the folder can take files again.
        fs::remove(file.parent_path());
    }
    // Only folderTakesFiles runs between the block and the checks below, so it is this call that
    // saves the pending change and first moves an unreadable file aside.
    EXPECT_TRUE(prefs.folderTakesFiles());
    ::testing::internal::GetCapturedStderr();

    const std::vector<fs::path> aside = set_aside_files();
    // With no change there is nothing to save: the file stays byte for byte as written and nothing
    // is set aside.
    if (c.saved == nullptr) {
        EXPECT_EQ(read(file), c.stored);
        EXPECT_TRUE(aside.empty());
        return;
    }
    EXPECT_EQ(nlohmann::json::parse(read(file), nullptr, false), nlohmann::json::parse(c.saved));
    // A stored file that does not parse as a JSON object must have been moved aside before the
    // save, with its contents unchanged.
    const bool unreadable =
        c.stored != nullptr && !nlohmann::json::parse(c.stored, nullptr, false).is_object();
    ASSERT_EQ(aside.size(), unreadable ? 1u : 0u);
    if (unreadable) {
        EXPECT_EQ(read(aside.front()), c.stored);
    }
    // From now on each change is saved.
    EXPECT_TRUE(prefs.set("on", false));
    EXPECT_EQ(JsonFilePreferences(file).getBool("on"), false);
}

// Covers a readable file plus a change, whose save keeps both keys; an array file plus a change,
// where only the change is saved and the array is set aside; no change, where the file is
// untouched; and a writable store whose first save failed.
INSTANTIATE_TEST_SUITE_P(Preferences, JsonFilePreferencesFolderBackTest,
                         ::testing::Values(FolderBackCase{"ReadAtStart", R"({"on": true})", false,
                                                          true, R"({"on": true, "volume": 0.25})"},
                                           FolderBackCase{"UnreadableAtStart", "[true]", false,
                                                          true, R"({"volume": 0.25})"},
                                           FolderBackCase{"NothingChanged", R"({"on": true})",
                                                          false, false, nullptr},
                                           FolderBackCase{"ASaveThatFailed", nullptr, true, true,
                                                          R"({"volume": 0.25})"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
