/*
 * Tests WebDataCopy, which makes a folder of its own for one run under a parent folder, holding a
 * copy of only the pages' stored localstorage. The folder is removed when the copy is destroyed,
 * and put_back moves the pages' storage back over the stored one. The fixture stores one page file
 * and a preferences file in a fresh folder. CopyInAnotherProcess forks a child that makes and
 * holds a copy, so a test can have copies of runs that are still going and of runs that were
 * killed. The put-back table covers storage that changed only in the copy, changed elsewhere
 * meanwhile, was missing, or was a link.
 */
#include "fw/gtk/web_data_copy.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    // Only the names of direct entries are listed, and links are not followed.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A copy made by another process, which keeps it until the test lets it go or kills it.
class CopyInAnotherProcess {
  public:
    CopyInAnotherProcess(const fs::path& stored, const fs::path& parent) {
        int told[2];
        int held[2];
        // When a pipe cannot be made, pid_ stays -1 and path_ stays empty, which the tests' path
        // checks catch.
        if (pipe(told) != 0 || pipe(held) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        // If the fork fails, pid_ is -1 and the parent side runs anyway. Its read then sees
        // end-of-file at once and leaves the path empty.
        pid_ = fork();
        if (pid_ == 0) {
            // The child must close the write end of `held`, or its own read below would never see
            // end-of-file.
            close(told[0]);
            close(held[1]);
            {
                const WebDataCopy copy(stored, parent);
                const std::string path = copy.path().string();
                (void)!::write(told[1], path.data(), path.size());
                close(told[1]);
                char byte = 0;
                // This blocks until the parent closes hold_. Then the scope ends, the copy's
                // destructor runs, and the child exits.
                while (::read(held[0], &byte, 1) > 0) {
                }
            }
            // _exit skips atexit handlers and stdio flushing, so the child ends without running
            // the test framework's teardown a second time.
            _exit(0);
        }
        // The parent closes its write end of `told` so that its read loop ends once the child has
        // closed its own.
        close(told[1]);
        close(held[0]);
        hold_ = held[1];
        std::string path;
        char chunk[256];
        // The loop reads until end-of-file, so the constructor returns only after the child's copy
        // exists and its whole path has arrived.
        for (ssize_t got = 0; (got = ::read(told[0], chunk, sizeof chunk)) > 0;) {
            path.append(chunk, static_cast<std::size_t>(got));
        }
        close(told[0]);
        path_ = path;
    }
    ~CopyInAnotherProcess() {
        // Closing hold_ first lets the child end its copy and exit. Waiting first would hang
        // forever.
        if (hold_ >= 0) {
            close(hold_);
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    CopyInAnotherProcess(const CopyInAnotherProcess&) = delete;
    CopyInAnotherProcess& operator=(const CopyInAnotherProcess&) = delete;

    const fs::path& path() const { return path_; }

    // Ends the process as SIGKILL does: nothing of its own is cleaned up.
    void kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        // With pid_ at -1, the destructor skips a second wait, and the killed child's copy folder
        // stays on disk.
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int hold_ = -1;
    fs::path path_;
};

class WebDataCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(stored() / "localstorage");
        // The fixture stores one page file with "language: en" and a preferences file that a copy
        // must leave out.
        std::ofstream(stored() / "localstorage/page.localstorage") << "language: en";
        std::ofstream(stored() / "preferences.json") << "{}";
        fs::create_directories(parent());
    }
    fs::path stored() const { return root_.path() / "stored"; }
    fs::path parent() const { return root_.path() / "run"; }

    TempFolder root_;
};

TEST_F(WebDataCopyTest, HoldsThePagesStorageWhileItLivesAndNothingAfterwards) {
    fs::path copied;
    {
        const WebDataCopy copy(stored(), parent());
        copied = copy.path();
        ASSERT_FALSE(copied.empty());
        EXPECT_EQ(copied.parent_path(), parent());
        // owner_all means the copy's folder is readable, writable and searchable by its owner only
        // (mode 0700).
        EXPECT_EQ(fs::status(copied).permissions(), fs::perms::owner_all);
        EXPECT_EQ(read(copied / "localstorage/page.localstorage"), "language: en");
        EXPECT_FALSE(fs::exists(copied / "preferences.json")) << "only the pages' storage";

        std::ofstream(copied / "localstorage/page.localstorage") << "language: de";
        // Writing in the copy leaves the stored file untouched until put_back.
        EXPECT_EQ(read(stored() / "localstorage/page.localstorage"), "language: en");
    }
    EXPECT_FALSE(fs::exists(copied));
    // After the copy is destroyed, the parent folder holds nothing, so none of the copy remains.
    EXPECT_TRUE(fs::is_empty(parent()));
}

TEST_F(WebDataCopyTest, StartsEmptyWhereThePagesStorageIsNoRealFolder) {
    fs::remove_all(stored() / "localstorage");
    const fs::path elsewhere = root_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "page.localstorage") << "not Morvi's";
    // The stored localstorage is now a link to a folder outside the stored tree, and the copy must
    // not take its contents.
    fs::create_directory_symlink(elsewhere, stored() / "localstorage");

    const WebDataCopy copy(stored(), parent());
    ASSERT_FALSE(copy.path().empty());
    EXPECT_TRUE(fs::is_empty(copy.path()));
}

TEST_F(WebDataCopyTest, ANewCopyRemovesTheCopiesOfEndedRunsOnlyAndNothingElse) {
    const CopyInAnotherProcess running(stored(), parent());
    CopyInAnotherProcess killed(stored(), parent());
    ASSERT_FALSE(running.path().empty());
    ASSERT_FALSE(killed.path().empty());
    // The second copy, made while the first run still lives, must leave the first's folder alone.
    EXPECT_TRUE(fs::exists(running.path())) << "the second copy removed the first's";
    killed.kill();
    // The killed run never destroyed its copy, so its folder is still there for the new copy to
    // clean up.
    ASSERT_TRUE(fs::exists(killed.path() / "localstorage/page.localstorage"));
    // Left by an earlier version, which held no lock: its run has ended too.
    fs::create_directories(parent() / "morvi-web-data-Earlier/localstorage");
    // Not copies: a file and a link of the same kind of name, and what the link leads to.
    std::ofstream(parent() / "morvi-web-data-file") << "not a copy";
    const fs::path elsewhere = root_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "kept") << "kept";
    // Only the link itself is in the parent; its target must survive, so the cleanup must not
    // follow it.
    fs::create_directory_symlink(elsewhere, parent() / "morvi-web-data-link");

    const WebDataCopy copy(stored(), parent());
    ASSERT_FALSE(copy.path().empty());
    // The killed run's copy and the earlier run's folder are gone. The live run's folder, the new
    // copy, the file and the link remain.
    EXPECT_EQ(
        names_in(parent()),
        (std::set<std::string>{running.path().filename().string(), copy.path().filename().string(),
                               "morvi-web-data-file", "morvi-web-data-link"}));
    EXPECT_EQ(read(running.path() / "localstorage/page.localstorage"), "language: en");
    EXPECT_EQ(read(elsewhere / "kept"), "kept");
}

TEST_F(WebDataCopyTest, AFolderForItThatIsGoneIsMadeAgainWhereItCanBe) {
    // Another run's end removes the runtime folder when it leaves it empty.
    const WebDataCopy again(stored(), root_.path() / "gone/morvi");
    EXPECT_FALSE(again.path().empty());
    std::ofstream(root_.path() / "a-file") << "in the way";
    // A regular file stands where the parent folder's own parent should be, so no copy can be
    // made, and the path stays empty.
    const WebDataCopy none(stored(), root_.path() / "a-file/morvi");
    EXPECT_TRUE(none.path().empty());
}

// What the pages' storage holds at the copy's making, what changes meanwhile, and what is stored
// after the copy is put back.
struct PutBack {
    const char* name;
    const char* stored;     // the stored page file's text; null: no storage folder ("@": a link)
    const char* written;    // what the pages write into the copy; null: nothing
    const char* meanwhile;  // what another run writes into the stored page file; null: nothing
    const char* after;      // the stored page file afterwards; null: none
    const char* note;       // in the log's line; null: no line
};

// gtest finds this printer beside the type and shows a failing case by its name instead of dumping
// the struct's bytes.
void PrintTo(const PutBack& c, std::ostream* out) {
    *out << c.name;
}

// The fixture's SetUp and folders come from WebDataCopyTest, and the parameters from the put-back
// table.
class WebDataPutBackTest : public WebDataCopyTest, public ::testing::WithParamInterface<PutBack> {};

TEST_P(WebDataPutBackTest, PutsThePagesStorageInPlaceOfWhatItWasMadeFrom) {
    const PutBack& c = GetParam();
    const fs::path folder = stored() / "localstorage";
    const fs::path elsewhere = root_.path() / "elsewhere";
    // The fixture's storage folder is dropped so that each case builds its own, or leaves none.
    fs::remove_all(folder);
    if (c.stored != nullptr && std::string(c.stored) == "@") {
        fs::create_directories(elsewhere);
        fs::create_directory_symlink(elsewhere, folder);
    } else if (c.stored != nullptr) {
        fs::create_directories(folder);
        std::ofstream(folder / "page.localstorage") << c.stored;
    }
    const WebDataCopy copy(stored(), parent());
    ASSERT_FALSE(copy.path().empty());
    if (c.written != nullptr) {
        fs::create_directories(copy.path() / "localstorage");
        std::ofstream(copy.path() / "localstorage/page.localstorage") << c.written;
        // A write-ahead log beside the page file lets the test check that the log moves back with
        // the database.
        std::ofstream(copy.path() / "localstorage/page.localstorage-wal") << "log";
    }
    if (c.meanwhile != nullptr) {
        std::ofstream(folder / "page.localstorage") << c.meanwhile;
    }

    const std::optional<std::string> note = copy.put_back();
    // A note must appear exactly when the case expects one. In ChangedByAnotherRunMeanwhile, the
    // stored file went from "en" to "fr" during the run, so "fr" is kept, the copy's "de" is
    // dropped, and the note says so.
    EXPECT_EQ(note.has_value(), c.note != nullptr) << note.value_or("");
    if (note && c.note != nullptr) {
        EXPECT_NE(note->find(c.note), std::string::npos) << *note;
    }
    if (c.after == nullptr) {
        EXPECT_FALSE(fs::exists(folder / "page.localstorage"));
    } else {
        EXPECT_EQ(read(folder / "page.localstorage"), c.after);
    }
    // The database goes whole, with its log.
    EXPECT_EQ(fs::exists(folder / "page.localstorage-wal"), c.written != nullptr && !note);
    // Only in the "@" case does a link stand there afterwards; put_back leaves the link as it
    // found it.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(folder)),
              c.stored != nullptr && std::string(c.stored) == "@");
    // Nothing is left beside it: neither the new folder nor the old one.
    const std::set<std::string> expected =
        fs::exists(fs::symlink_status(folder))
            ? std::set<std::string>{"localstorage", "preferences.json"}
            : std::set<std::string>{"preferences.json"};
    // localstorage is expected only when something exists at that name, so neither a new nor an
    // old folder may be left beside it.
    EXPECT_EQ(names_in(stored()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WebDataPutBackTest,
    ::testing::Values(
        PutBack{"ChangedInTheCopy", "language: en", "language: de", nullptr, "language: de",
                nullptr},
        PutBack{"NothingStoredBefore", nullptr, "language: de", nullptr, "language: de", nullptr},
        PutBack{"NothingWritten", nullptr, nullptr, nullptr, nullptr, nullptr},
        PutBack{"ChangedByAnotherRunMeanwhile", "language: en", "language: de", "language: fr",
                "language: fr", "another run has changed it"},
        PutBack{"ALinkStoodThere", "@", "language: de", nullptr, nullptr, "left as it is"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi::fw
