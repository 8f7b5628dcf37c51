/*
 * Tests JsonFilePreferences, a key-value store kept as one JSON file. Values of five kinds read
 * back the same from a reopened store, refused values change neither memory nor disk, and a write
 * that cannot reach the disk still keeps the value for the run. A file it cannot use is renamed
 * aside as preferences.json.corrupt-*, and the store starts empty; such a file may be corrupt, not
 * an object, a folder, a FIFO, a link to a device or oversized. The store makes its folders and
 * file private, sweeps stale temporaries at start, and saves through a link at its name. Each test
 * works in its own mkdtemp folder, which TearDown removes.
 */
#include "platform/json_file_preferences.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace morvi {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

class JsonFilePreferencesTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer becomes the folder name.
    // The Morvi folder below it is left for the store to create.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvi-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "Morvi" / "preferences.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Reads raw bytes, so files that are not valid JSON or UTF-8 compare exactly. A missing file
    // reads as an empty string.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Creates the parent folders first, so a test can plant a file before any store has made them.
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Finds the files the store renamed aside by their prefix, since the rest of the name differs
    // from file to file.
    std::vector<fs::path> set_aside_files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("preferences.json.corrupt-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path dir;
    fs::path file;
};

struct Entry {
    std::string key;
    PreferenceValue value;
};

TEST_F(JsonFilePreferencesTest, EveryKindReadsBackAsTheSameKind) {
    // Covers the edges of each kind: the int64 extremes, a whole double, the smallest subnormal
    // double, a large negative double, empty and non-ASCII text, and byte strings that hold NUL
    // bytes or nothing.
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
        // The inner scope ends the first store before the second opens, so only what reached the
        // file can be read back.
        JsonFilePreferences prefs(file);
        for (const auto& entry : entries)
            ASSERT_TRUE(prefs.set(entry.key, entry.value));
    }
    JsonFilePreferences reopened(file);
    for (const auto& entry : entries) {
        EXPECT_EQ(reopened.get(entry.key), entry.value) << entry.key;
    }

    // Checks the shape on disk. A whole double keeps its ".0", so it reads back as a double rather
    // than an integer. Bytes are stored as an object with base64 under "data", so three zero bytes
    // give "AAAA".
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
        ASSERT_TRUE(prefs.remove("gone"));
    }
    JsonFilePreferences reopened(file);
    EXPECT_FALSE(reopened.contains("gone"));
    EXPECT_EQ(reopened.get_integer("kept"), 7);
}

TEST_F(JsonFilePreferencesTest, RefusesWhatTheFileCannotHoldAndChangesNothing) {
    // NaN and the infinities have no JSON form. The value "\xff\xfe" and the key "\xc3" are not
    // valid UTF-8.
    const std::vector<Entry> refused = {
        {"ratio", std::nan("")}, {"ratio", INFINITY},
        {"ratio", -INFINITY},    {"ratio", std::string("\xff\xfe")},
        {"\xc3", true},
    };
    JsonFilePreferences prefs(file);
    ASSERT_TRUE(prefs.set("ratio", 0.5));
    const std::string before = read(file);
    // Besides the file staying byte-identical, write_count shows that no write was even attempted
    // for the refused values.
    const int writes = prefs.write_count();

    for (const auto& entry : refused) {
        EXPECT_FALSE(prefs.set(entry.key, entry.value)) << entry.key;
    }
    EXPECT_EQ(prefs.get_double("ratio"), 0.5);
    EXPECT_FALSE(prefs.contains("\xc3"));
    EXPECT_EQ(prefs.write_count(), writes);
    EXPECT_EQ(read(file), before);
}

TEST_F(JsonFilePreferencesTest, AMissingFileStartsEmptyAndTheFirstWriteMakesPrivateFolders) {
    // Puts two missing folder levels under the temporary folder, so both folders made by the first
    // set can have their modes checked.
    file = dir / "Library" / "Morvi" / "preferences.json";
    JsonFilePreferences prefs(file);
    EXPECT_FALSE(prefs.contains("anything"));
    EXPECT_FALSE(fs::exists(dir / "Library")) << "reading alone must write nothing";

    ASSERT_TRUE(prefs.set("on", true));
    struct stat info {};
    for (const fs::path& folder : {dir / "Library", dir / "Library" / "Morvi"}) {
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JsonFilePreferencesTest, AWriteThatCannotReachTheDiskIsReportedButKeptForTheRun) {
    // A regular file stands where the store's folder should be, so creating that folder, and with
    // it any write, fails.
    write(dir / "not-a-folder", "x");
    file = dir / "not-a-folder" / "preferences.json";
    JsonFilePreferences prefs(file);

    ::testing::internal::CaptureStderr();
    const bool stored = prefs.set("volume", 0.25);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(stored);
    EXPECT_EQ(prefs.get_double("volume"), 0.25);
    // The logged error names the file, so the log shows which store failed.
    EXPECT_THAT(log, HasSubstr("preferences.json"));
}

// Temporarily caps the size of any file this process writes; root is bound by it too.
class FileSizeLimit {
  public:
    // The current limits are saved so the destructor can restore them. SIGXFSZ is ignored because
    // a write past the limit would otherwise end the test process; with it ignored, that write
    // comes up short or fails instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered and the hard limit is kept, so raising it back in the
        // destructor is allowed.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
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
        // 100000 bytes cannot fit under 4096, so the temporary write fails. The limit is lifted at
        // the end of the scope, before the checks read any file.
        FileSizeLimit limit(4096);
        stored = prefs.set("big", std::string(100'000, 'x'));
    }

    EXPECT_FALSE(stored);
    EXPECT_EQ(read(file), before);
    // The failed save must remove its own temporary file, leaving only the store in the folder.
    EXPECT_THAT(names_in(file.parent_path()), UnorderedElementsAre("preferences.json"))
        << "a temporary file was left behind";
    JsonFilePreferences reopened(file);
    EXPECT_EQ(reopened.get_integer("small"), 1);
    EXPECT_FALSE(reopened.contains("big"));
}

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
    // The second round plants fresh bad contents after the first was set aside. Its aside name
    // must differ from the first one's, so both originals survive byte for byte.
    for (int round = 1; round <= 2; ++round) {
        write(file, contents);
        JsonFilePreferences prefs(file);
        EXPECT_FALSE(prefs.contains("on"));
        ASSERT_TRUE(prefs.set("on", true));
        // A new store reads the value back, showing that the set replaced the bad file with valid
        // JSON.
        EXPECT_EQ(JsonFilePreferences(file).get_bool("on"), true);
        // Both bad files stay, even when they were found within the same second.
        const auto aside = set_aside_files();
        ASSERT_EQ(aside.size(), static_cast<std::size_t>(round));
        for (const auto& path : aside)
            EXPECT_EQ(read(path), contents);
    }
}

// Each case fails as a store: cut-off JSON, nothing at all, a top level that is not an object, or
// a string that is not UTF-8. Binary is built with an explicit length of 3 because it begins with
// a NUL.
INSTANTIATE_TEST_SUITE_P(Preferences, JsonFilePreferencesCorruptTest,
                         ::testing::Values(CorruptFile{"Truncated", "{\"on\": tr"},
                                           CorruptFile{"Empty", ""}, CorruptFile{"Array", "[true]"},
                                           CorruptFile{"Number", "42"}, CorruptFile{"Null", "null"},
                                           CorruptFile{"NotUtf8", "{\"on\": \"\xff\"}"},
                                           CorruptFile{"Binary", std::string("\0\x01\x02", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonFilePreferencesTest, AnUnreadableFileIsKeptAside) {
    // A folder cannot be read as the file, so it is renamed aside whole, together with its
    // contents, and the name is left free for the first write.
    fs::create_directories(file / "inside");  // a folder where the file should be
    JsonFilePreferences prefs(file);
    EXPECT_FALSE(fs::exists(file));
    const auto aside = set_aside_files();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::exists(aside.front() / "inside"));
    EXPECT_TRUE(prefs.set("on", true));
}

// Only known shapes load: booleans, integers, doubles, strings, and an object whose only member is
// a base64 string under "data". 18446744073709551615 does not fit in int64. Each skipped key is
// logged, and the file as a whole is not set aside.
TEST_F(JsonFilePreferencesTest, EntriesOfUnknownShapeAreSkippedAndTheRestKept) {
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
    // "AAE=" decodes to the bytes 0 and 1.
    EXPECT_EQ(prefs.get("blob"), PreferenceValue(Bytes{0, 1}));
    for (const char* key : {"nothing", "list", "object", "data not text", "data not base64",
                            "data and more", "too big"}) {
        EXPECT_FALSE(prefs.contains(key)) << key;
        EXPECT_THAT(log, HasSubstr(key));
    }
    EXPECT_TRUE(set_aside_files().empty());
}

// Ends the test process if what it guards does not return: a hang must fail, not stall the run.
class HangGuard {
  public:
    explicit HangGuard(unsigned seconds) {
        // The handler only calls write and _exit, which may run inside a signal handler. The
        // lambda captures nothing, so it converts to the plain function pointer that signal takes.
        // The `(void)!` drops write's result without a warning.
        std::signal(SIGALRM, [](int) {
            static const char message[] = "hung: the preferences did not return\n";
            (void)!write(STDERR_FILENO, message, sizeof message - 1);
            _exit(1);
        });
        // SIGALRM arrives after `seconds` unless the destructor cancels it with alarm(0) first and
        // then restores the default action.
        alarm(seconds);
    }
    ~HangGuard() {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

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
    fs::create_directories(file.parent_path());
    GetParam().place(file);
    ::testing::internal::CaptureStderr();
    {
        // Opening a FIFO for reading blocks until a writer appears, and a link to /dev/zero reads
        // without end. The guard turns a store that waits on either into a failed test.
        const HangGuard guard(10);
        JsonFilePreferences prefs(file);
        EXPECT_FALSE(prefs.contains("on"));
        ASSERT_TRUE(prefs.set("on", true));
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("kept as"));

    const auto aside = set_aside_files();
    ASSERT_EQ(aside.size(), 1u);
    GetParam().kept(aside.front());
    // After the set, a regular file, not the FIFO or the link, stands at the name.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(JsonFilePreferences(file).get_bool("on"), true);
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
                          // One byte is written, then resize_file pads the file with zeros to one
                          // byte past kLargestFile, so its size alone must get it set aside.
                          std::ofstream(file, std::ios::binary) << "{";
                          fs::resize_file(file, JsonFilePreferences::kLargestFile + 1);
                      },
                      [](const fs::path& aside) {
                          // The kept copy must keep its full size, not be cut back.
                          EXPECT_EQ(fs::file_size(aside), JsonFilePreferences::kLargestFile + 1);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonFilePreferencesTest, NothingLargerThanWhatWouldBeReadIsWritten) {
    JsonFilePreferences prefs(file);
    ASSERT_TRUE(prefs.set("small", std::int64_t{1}));
    const std::string before = read(file);
    ::testing::internal::CaptureStderr();
    // kLargestFile characters plus the surrounding JSON exceed kLargestFile. The store refuses to
    // write a file that it would set aside on the next read.
    EXPECT_FALSE(prefs.set("big", std::string(JsonFilePreferences::kLargestFile, 'x')));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read(file), before);
}

TEST_F(JsonFilePreferencesTest, StaleTemporaryFilesAreRemovedAtStart) {
    write(file, R"({"on": true})");
    const fs::path folder = file.parent_path();
    // Five minutes in the past makes a file count as stale. Fresh1 keeps its current time and
    // stands for a save in progress.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    // Both stale names have exactly six letters or digits after "preferences.json.". The kept
    // names differ in length, hold a '-', have another prefix, are a set-aside file, or are fresh.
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
    for (const auto& name : kept) {
        write(folder / name, "{");
        if (name != "preferences.json.Fresh1")
            fs::last_write_time(folder / name, old);
    }

    ::testing::internal::CaptureStderr();
    JsonFilePreferences prefs(file);
    // The log reports how many stale files were removed: the two above.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("removed 2"));
    EXPECT_EQ(prefs.get_bool("on"), true);
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST_F(JsonFilePreferencesTest, ALinkAtTheNameStaysALinkAndItsTargetIsSaved) {
    const fs::path elsewhere = dir / "dotfiles" / "morvi.json";
    write(elsewhere, R"({"kept": 1})");
    fs::create_directories(file.parent_path());
    // A relative link target resolves from the link's own folder, dir/Morvi, to
    // dir/dotfiles/morvi.json.
    fs::create_symlink(fs::path("..") / "dotfiles" / "morvi.json", file);
    {
        JsonFilePreferences prefs(file);
        EXPECT_EQ(prefs.get_integer("kept"), 1);
        ASSERT_TRUE(prefs.set("on", true));
    }
    EXPECT_TRUE(fs::is_symlink(file));
    const auto saved = nlohmann::json::parse(read(elsewhere));
    EXPECT_EQ(saved.at("on"), true);
    EXPECT_EQ(saved.at("kept"), 1);
    // Neither the target's folder nor the link's folder keeps a temporary file after the save.
    EXPECT_THAT(names_in(elsewhere.parent_path()), UnorderedElementsAre("morvi.json"));
    EXPECT_THAT(names_in(file.parent_path()), UnorderedElementsAre("preferences.json"));

    // A link to a file that does not exist yet is kept too: the first save makes its target.
    fs::remove(elsewhere);
    {
        JsonFilePreferences prefs(file);
        ASSERT_TRUE(prefs.set("fresh", true));
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(nlohmann::json::parse(read(elsewhere)).at("fresh"), true);
}

TEST_F(JsonFilePreferencesTest, UnderUmask000TheFolderAndTheFileArePrivate) {
    const mode_t saved = umask(0);
    fs::create_directories(file.parent_path());
    // perms::all leaves the folder at 0777, and the store must tighten it to 0700.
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
    // With no file, the store logs that there is no home folder, refuses to save, and still
    // answers from memory for the run.
    JsonFilePreferences prefs(std::nullopt);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("no home folder"));
    EXPECT_FALSE(prefs.set("on", true));
    EXPECT_EQ(prefs.get_bool("on"), true);
    // Nothing is created under the temporary folder.
    EXPECT_TRUE(names_in(dir).empty());
}

}  // namespace
}  // namespace morvi
