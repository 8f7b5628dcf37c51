#include "fw/gtk/web_data_copy.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvi::fw {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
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
        if (pipe(told) != 0 || pipe(held) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(told[0]);
            close(held[1]);
            {
                const WebDataCopy copy(stored, parent);
                const std::string path = copy.path().string();
                (void)!::write(told[1], path.data(), path.size());
                close(told[1]);
                char byte = 0;
                while (::read(held[0], &byte, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(told[1]);
        close(held[0]);
        hold_ = held[1];
        std::string path;
        char chunk[256];
        for (ssize_t got = 0; (got = ::read(told[0], chunk, sizeof chunk)) > 0;) {
            path.append(chunk, static_cast<std::size_t>(got));
        }
        close(told[0]);
        path_ = path;
    }
    ~CopyInAnotherProcess() {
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
        EXPECT_EQ(fs::status(copied).permissions(), fs::perms::owner_all);
        EXPECT_EQ(read(copied / "localstorage/page.localstorage"), "language: en");
        EXPECT_FALSE(fs::exists(copied / "preferences.json")) << "only the pages' storage";

        std::ofstream(copied / "localstorage/page.localstorage") << "language: de";
        EXPECT_EQ(read(stored() / "localstorage/page.localstorage"), "language: en");
    }
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::is_empty(parent()));
}

TEST_F(WebDataCopyTest, StartsEmptyWhereThePagesStorageIsNoRealFolder) {
    fs::remove_all(stored() / "localstorage");
    const fs::path elsewhere = root_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "page.localstorage") << "not Morvi's";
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
    EXPECT_TRUE(fs::exists(running.path())) << "the second copy removed the first's";
    killed.kill();
    ASSERT_TRUE(fs::exists(killed.path() / "localstorage/page.localstorage"));
    // Left by an earlier version, which held no lock: its run has ended too.
    fs::create_directories(parent() / "morvi-web-data-Earlier/localstorage");
    // Not copies: a file and a link of the same kind of name, and what the link leads to.
    std::ofstream(parent() / "morvi-web-data-file") << "not a copy";
    const fs::path elsewhere = root_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "kept") << "kept";
    fs::create_directory_symlink(elsewhere, parent() / "morvi-web-data-link");

    const WebDataCopy copy(stored(), parent());
    ASSERT_FALSE(copy.path().empty());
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
    const WebDataCopy none(stored(), root_.path() / "a-file/morvi");
    EXPECT_TRUE(none.path().empty());
}

}  // namespace
}  // namespace morvi::fw
