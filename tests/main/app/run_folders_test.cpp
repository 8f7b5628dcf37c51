/*
 * Checks where settle_run_folders puts the data, cache and runtime folders under a temporary HOME,
 * and which permissions they get. It also checks which notes it returns and how it moves a folder
 * found at an earlier location. Each test builds the environment from the test's HOME plus the
 * variables it passes.
 */
#include "app/run_folders.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/environment_fixture.h"
#include "support/scoped_umask.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// lstat reads a symlink's own mode, not its target's. The mask keeps the permission bits together
// with setuid, setgid and sticky, and drops the file type.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class RunFoldersTest : public ::testing::Test {
  protected:
    fs::path home() const { return home_.path(); }
    fs::path data() const { return home() / ".local/share/morvi"; }
    // emplace leaves alone a HOME the caller already passed; otherwise HOME is the test's own
    // folder.
    SettledFolders settle(std::map<std::string, std::string> variables = {}) {
        variables.emplace("HOME", home().string());
        return settle_run_folders(test::environment_of(variables));
    }

    test::TestHome home_;
};

TEST_F(RunFoldersTest, AFreshHomeGetsThreePrivateFoldersWhateverTheUmask) {
    // With umask 0, a folder created with mode 0777 would stay open to everyone, so the 0700
    // checked below has to be set by the code itself.
    const ScopedUmask open(0);
    const SettledFolders settled = settle();
    EXPECT_THAT(settled.notes, IsEmpty());
    const RunFolders& folders = settled.folders;
    EXPECT_EQ(folders.data.path, data());
    EXPECT_EQ(folders.cache.path, home() / ".cache/morvi");
    // Without XDG_RUNTIME_DIR, the tray's folder lies inside the data folder.
    EXPECT_EQ(folders.runtime.path, data() / "tray");
    for (const RunFolder& folder : {folders.data, folders.cache, folders.runtime}) {
        EXPECT_TRUE(folder.writable) << *folder.path;
        EXPECT_EQ(mode_of(*folder.path), 0700u) << *folder.path;
    }
    // Folders above them that were missing are private too; existing ones are left as they are.
    EXPECT_EQ(mode_of(home() / ".local"), 0700u);
    EXPECT_EQ(mode_of(home() / ".cache"), 0700u);
}

TEST_F(RunFoldersTest, TheRuntimeFolderIsTheDesktopsWhenItExists) {
    const fs::path runtime = home() / "run";
    fs::create_directories(runtime);
    const SettledFolders settled = settle({{"XDG_RUNTIME_DIR", runtime.string()}});
    EXPECT_EQ(settled.folders.runtime.path, runtime / "morvi");
    EXPECT_TRUE(settled.folders.runtime.writable);
}

TEST_F(RunFoldersTest, AFolderThatTakesNoFilesIsSaidOnceAndLeftAsItIs) {
    fs::create_directories(data().parent_path());
    // A regular file sitting at the data path makes that folder unusable; the check at the end
    // shows the file is neither removed nor overwritten.
    std::ofstream(data()) << "a file where the folder belongs";
    const SettledFolders settled = settle();
    EXPECT_FALSE(settled.folders.data.writable);
    EXPECT_FALSE(settled.folders.runtime.writable) << "the tray's folder lies inside it";
    EXPECT_TRUE(settled.folders.cache.writable);
    // There is one note per folder that takes no files, in this order: the data folder, then the
    // tray folder inside it. The cache gets none.
    ASSERT_EQ(settled.notes.size(), 2u);
    EXPECT_THAT(settled.notes[0], HasSubstr(data().string() + " takes no files"));
    EXPECT_THAT(settled.notes[1], HasSubstr((data() / "tray").string() + " takes no files"));
    std::ifstream in(data());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "a file where the folder belongs");
}

TEST_F(RunFoldersTest, AnEarlierFolderMovesAndWhenItCannotItStaysInUseWithTheTrayInside) {
    const fs::path earlier = home() / "Library/Application Support/Morvi";
    fs::create_directories(earlier);
    std::ofstream(earlier / "locale") << "en\n";

    // XDG_DATA_HOME names a folder below a file: the move cannot be made.
    std::ofstream(home() / "blocked") << "x";
    // The data folder would be blocked/morvi, below a regular file. So the earlier folder stays in
    // use as data, the tray folder goes inside it, and exactly one note says so.
    const SettledFolders stuck = settle({{"XDG_DATA_HOME", (home() / "blocked").string()}});
    EXPECT_EQ(stuck.folders.data.path, earlier);
    EXPECT_TRUE(stuck.folders.data.writable);
    EXPECT_EQ(stuck.folders.runtime.path, earlier / "tray");
    EXPECT_THAT(stuck.notes, ElementsAre(HasSubstr("stays in use")));

    // Without the variable the move succeeds, and the emptied Library and Application Support
    // parents are gone afterwards.
    const SettledFolders moved = settle();
    EXPECT_EQ(moved.folders.data.path, data());
    EXPECT_TRUE(fs::exists(data() / "locale"));
    EXPECT_FALSE(fs::exists(home() / "Library"));
    EXPECT_THAT(moved.notes, ElementsAre(HasSubstr("moved")));
    EXPECT_THAT(settle().notes, IsEmpty()) << "a second start has nothing to move";
}

TEST_F(RunFoldersTest, AStartThatLosesTheMoveRunsOnTheMovedFolderAndMakesNoEarlierOne) {
    const fs::path earlier = home() / "Library/Application Support/Morvi";
    fs::create_directories(earlier);
    std::ofstream(earlier / "locale") << "en\n";

    // The other start renames the folder between this one's look and its rename.
    const SettledFolders settled =
        settle_run_folders(test::environment_of({{"HOME", home().string()}}), [&] {
            fs::create_directories(data().parent_path());
            fs::rename(earlier, data());
        });

    EXPECT_EQ(settled.folders.data.path, data());
    EXPECT_TRUE(settled.folders.data.writable);
    EXPECT_EQ(settled.folders.runtime.path, data() / "tray");
    EXPECT_THAT(settled.notes, IsEmpty());
    EXPECT_FALSE(fs::exists(earlier));
}

}  // namespace
}  // namespace morvi
