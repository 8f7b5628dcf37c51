/*
 * Exercises JsonFilePreferences against a real file in the fixture's temporary folder. Values are
 * set through one instance and then read back through a second instance opened on the same path,
 * so a check passes only if the value survived the file. Other tests inspect the file's raw JSON,
 * its permission bits, the stderr captured around a call, and the files left beside the store.
 * Failures are staged on disk before the store acts: a plain file where a folder belongs, a folder
 * where the file belongs, or a cap on file size.
 */
#include "preferences/json_file_preferences.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "preferences_file_fixture.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

using JsonFilePreferencesTest = PreferencesFileTest;

// Pairs a key with the value stored under it, so one vector drives both the writes and the
// read-back checks.
struct Entry {
    std::string key;
    PreferenceValue value;
};

TEST_F(JsonFilePreferencesTest, EveryKindReadsBackAsTheSameKind) {
    // Covers the edges of each kind: both booleans, zero, one and both ends of int64, a
    // whole-number double that must stay a double, empty and non-ASCII text, and byte data with
    // zeros, high bytes and no bytes at all.
    const std::vector<Entry> entries = {
        {"bool true", true},
        {"bool false", false},
        {"integer zero", std::int64_t{0}},
        {"integer one", std::int64_t{1}},
        {"integer min", std::numeric_limits<std::int64_t>::min()},
        {"integer max", std::numeric_limits<std::int64_t>::max()},
        {"double whole", 1.0},
        {"double tenth", 0.1},
        {"double tiny", 5e-324},
        {"double huge", -1.7e308},
        {"text empty", std::string()},
        {"text digits", std::string("1")},
        {"text German", std::string("Größe: „groß“ 😀")},
        {"data zeros", Bytes{0, 0, 0}},
        {"data mixed", Bytes{0, 255, 10, 0, 61}},
        {"data empty", Bytes{}},
    };
    {
        // Scoped so the writing instance is destroyed before the file is reopened, which means the
        // reopen sees only what reached the disk.
        JsonFilePreferences prefs(file);
        for (const auto& entry : entries)
            ASSERT_TRUE(prefs.set(entry.key, entry.value));
    }
    JsonFilePreferences reopened(file);
    for (const auto& entry : entries) {
        // Comparing whole PreferenceValue objects also compares the kind, so an integer that came
        // back as a double fails here.
        EXPECT_EQ(reopened.get(entry.key), entry.value) << entry.key;
    }

    // The raw JSON is checked as well: a bool is a JSON boolean, a whole double keeps its decimal
    // point so it is not read back as an integer, and bytes become an object with a single data
    // member holding text.
    const auto json = nlohmann::json::parse(read(file));
    EXPECT_TRUE(json["bool true"].is_boolean());
    EXPECT_EQ(json["double whole"].dump(), "1.0");
    EXPECT_EQ(json["data zeros"], nlohmann::json({{"data", "AAAA"}}));
}

TEST_F(JsonFilePreferencesTest, RemovingAKeyIsWrittenToo) {
    {
        JsonFilePreferences prefs(file);
        ASSERT_TRUE(prefs.set("gone", true));
        ASSERT_TRUE(prefs.set("kept", std::int64_t{7}));
        // Removal must be saved by itself; the reopened store shows that gone was dropped from the
        // file and not only from memory.
        ASSERT_TRUE(prefs.remove("gone"));
    }
    JsonFilePreferences reopened(file);
    EXPECT_FALSE(reopened.contains("gone"));
    EXPECT_EQ(reopened.getInteger("kept"), 7);
}

TEST_F(JsonFilePreferencesTest, RefusesWhatTheFileCannotHoldAndChangesNothing) {
    // NaN and both infinities cannot be written as JSON numbers; the byte string value and the
    // one-byte key are cases the store is expected to reject as text.
    const std::vector<Entry> refused = {
        {"ratio", std::nan("")}, {"ratio", INFINITY},
        {"ratio", -INFINITY},    {"ratio", std::string("\xff\xfe")},
        {"\xc3", true},
    };
    JsonFilePreferences prefs(file);
    ASSERT_TRUE(prefs.set("ratio", 0.5));
    const std::string before = read(file);
    // Taken after the accepted write, so any refused set that still reached the disk shows up as
    // an increase.
    const int writes = prefs.writeCount();

    for (const auto& entry : refused) {
        EXPECT_FALSE(prefs.set(entry.key, entry.value)) << entry.key;
    }
    // A refused set must leave the earlier value under the same key in memory, not only on disk.
    EXPECT_EQ(prefs.getDouble("ratio"), 0.5);
    EXPECT_FALSE(prefs.contains("\xc3"));
    EXPECT_EQ(prefs.writeCount(), writes);
    EXPECT_EQ(read(file), before);
}

TEST_F(JsonFilePreferencesTest, AMissingFileStartsEmptyAndTheFirstWriteMakesPrivateFolders) {
    // Places the file two folders deeper than the fixture does, so neither Library nor Morvi
    // exists yet.
    file = dir / "Library" / "Morvi" / "preferences.json";
    JsonFilePreferences prefs(file);
    EXPECT_FALSE(prefs.contains("anything"));
    // Construction and contains only read; folders are created no earlier than the first
    // successful set.
    EXPECT_FALSE(fs::exists(dir / "Library")) << "reading alone must write nothing";

    ASSERT_TRUE(prefs.set("on", true));
    struct stat info {};
    for (const fs::path& folder : {dir / "Library", dir / "Library" / "Morvi"}) {
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        // Masking with 0777 drops the file-type bits so only the permission bits are compared: the
        // folders must be owner-only, and the file owner read and write.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JsonFilePreferencesTest, AWriteThatCannotReachTheDiskIsReportedButKeptForTheRun) {
    // A plain file is written where the store's folder would go, so creating that folder fails.
    write(dir / "not-a-folder", "x");
    file = dir / "not-a-folder" / "preferences.json";
    JsonFilePreferences prefs(file);

    ::testing::internal::CaptureStderr();
    const bool stored = prefs.set("volume", 0.25);
    const std::string log = ::testing::internal::GetCapturedStderr();

    // The failed save returns false, yet the value stays in memory for this run and the log names
    // the file.
    EXPECT_FALSE(stored);
    EXPECT_EQ(prefs.getDouble("volume"), 0.25);
    EXPECT_THAT(log, HasSubstr("preferences.json"));
}

// Temporarily caps the size of any file this process writes; root is bound by it too.
class FileSizeLimit {
  public:
    // Only the soft limit is changed, and the old limit is saved for the destructor. SIGXFSZ is
    // ignored because going over the limit would otherwise end the process; with it ignored, the
    // write fails with an error instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores in reverse order: first the limit, then the earlier signal handler.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(JsonFilePreferencesTest, AFailedTemporaryWriteLeavesTheOldFileWhole) {
    JsonFilePreferences prefs(file);
    ASSERT_TRUE(prefs.set("small", std::int64_t{1}));
    const std::string before = read(file);

    bool stored = true;
    {
        // 4096 bytes is well below the 100000-character value, so writing the new contents fails
        // partway through.
        FileSizeLimit limit(4096);
        stored = prefs.set("big", std::string(100'000, 'x'));
    }

    EXPECT_FALSE(stored);
    EXPECT_EQ(read(file), before);
    // Only the real file may remain; the partial temporary file written before the failure must be
    // removed.
    EXPECT_THAT(names_in(file.parent_path()), UnorderedElementsAre("preferences.json"))
        << "a temporary file was left behind";
    JsonFilePreferences reopened(file);
    EXPECT_EQ(reopened.getInteger("small"), 1);
    EXPECT_FALSE(reopened.contains("big"));
}

// The name field labels each case in test output, through PrintTo and the name generator passed to
// INSTANTIATE_TEST_SUITE_P.
struct CorruptFile {
    const char* name;
    std::string contents;
};

void PrintTo(const CorruptFile& c, std::ostream* out) {
    *out << c.name;
}

class JsonFilePreferencesCorruptTest : public JsonFilePreferencesTest,
                                       public ::testing::WithParamInterface<CorruptFile> {};

TEST_P(JsonFilePreferencesCorruptTest, IsKeptAsideAndNeverOverwritten) {
    const std::string contents = GetParam().contents;
    // Both rounds use the same path and write the bad contents again, so round two must add a
    // second set-aside file rather than overwrite the first.
    for (int round = 1; round <= 2; ++round) {
        write(file, contents);
        JsonFilePreferences prefs(file);
        EXPECT_FALSE(prefs.contains("on"));
        ASSERT_TRUE(prefs.set("on", true));
        // A fresh instance reads the file back, which confirms the set replaced the bad contents
        // with a valid store.
        EXPECT_EQ(JsonFilePreferences(file).getBool("on"), true);
        // Both bad files stay, even when they were found within the same second.
        const auto aside = set_aside_files();
        // Each round adds exactly one corrupt- file, and every one of them still holds the bad
        // contents byte for byte.
        ASSERT_EQ(aside.size(), static_cast<std::size_t>(round));
        for (const auto& path : aside)
            EXPECT_EQ(read(path), contents);
    }
}

// The cases include truncated JSON, empty input, and valid JSON whose top level is not an object.
// The binary case needs the explicit length 3 because its first byte is a NUL.
INSTANTIATE_TEST_SUITE_P(Preferences, JsonFilePreferencesCorruptTest,
                         ::testing::Values(CorruptFile{"Truncated", "{\"on\": tr"},
                                           CorruptFile{"Empty", ""}, CorruptFile{"Array", "[true]"},
                                           CorruptFile{"Number", "42"}, CorruptFile{"Null", "null"},
                                           CorruptFile{"NotUtf8", "{\"on\": \"\xff\"}"},
                                           CorruptFile{"Binary", std::string("\0\x01\x02", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonFilePreferencesTest, AnUnreadableFileIsKeptAside) {
    fs::create_directories(file / "inside");  // a folder where the file should be
    JsonFilePreferences prefs(file);
    // At construction the folder is moved away from the file's name with its contents intact,
    // which leaves the name free for the later set.
    EXPECT_FALSE(fs::exists(file));
    const auto aside = set_aside_files();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::exists(aside.front() / "inside"));
    EXPECT_TRUE(prefs.set("on", true));
}

TEST_F(JsonFilePreferencesTest, EntriesOfUnknownShapeAreSkippedAndTheRestKept) {
    // Accepted shapes are mixed with ones the reader must skip: null, an array, a plain object, a
    // data object whose member is not text, is not valid base64 or has an extra member, and an
    // integer above the int64 range.
    write(file, R"({
        "flag": true,
        "count": 1,
        "ratio": 1.0,
        "name": "Anna",
        "blob": {"data": "AAE="},
        "nothing": null,
        "list": [1, 2],
        "object": {"x": 1},
        "data not text": {"data": 5},
        "data not base64": {"data": "A!!E="},
        "data and more": {"data": "AAE=", "more": 1},
        "too big": 18446744073709551615
    })");
    ::testing::internal::CaptureStderr();
    JsonFilePreferences prefs(file);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(prefs.get("flag"), PreferenceValue(true));
    EXPECT_EQ(prefs.get("count"), PreferenceValue(std::int64_t{1}));
    EXPECT_EQ(prefs.get("ratio"), PreferenceValue(1.0));
    EXPECT_EQ(prefs.get("name"), PreferenceValue(std::string("Anna")));
    EXPECT_EQ(prefs.get("blob"), PreferenceValue(Bytes{0, 1}));
    for (const char* key : {"nothing", "list", "object", "data not text", "data not base64",
                            "data and more", "too big"}) {
        EXPECT_FALSE(prefs.contains(key)) << key;
        // Each skipped key must be named in the log, while the valid keys are kept and the file as
        // a whole is not set aside.
        EXPECT_THAT(log, HasSubstr(key));
    }
    EXPECT_TRUE(set_aside_files().empty());
}

}  // namespace
}  // namespace morvi
