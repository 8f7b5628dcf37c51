/*
 * Tests move_earlier_folder, which moves the Morvi folder under Library/Application Support into
 * .local/share/morvi. Each HomeCase lays out a temporary home, the move runs once, and the checks
 * cover four things: which folder is in use, whether the files arrived, whether Library is gone,
 * and a fragment of the note. The cases cover no earlier folder, a plain move that prunes empty
 * parents, parents that hold more, a new folder that already exists, a link, and a move that
 * fails.
 */
#include "platform/earlier_folder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// A home as an earlier version and the user left it; `move_earlier_folder` runs on it once.
struct HomeCase {
    const char* name;
    std::function<void(const fs::path& home)> lay_out;
    bool moved;         // the earlier folder's files are found in the new folder
    bool earlierInUse;  // the earlier folder stays the folder for this run
    bool libraryGone;   // "Library" is removed
    const char* note;   // a part of the note; empty: no note
};

void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.name;
}

// The earlier path is written out by hand. The test passes earlier_support_folder(home) and
// compares the result with this, so it checks that function's path too.
fs::path earlier(const fs::path& home) {
    return home / "Library/Application Support/Morvi";
}

fs::path fresh(const fs::path& home) {
    return home / ".local/share/morvi";
}

// Gives the earlier folder both a subfolder and a file, so a move can be checked for each kind.
void earlier_folder(const fs::path& home) {
    fs::create_directories(earlier(home) / "Diagnostics");
    std::ofstream(earlier(home) / "preferences.json") << "{}\n";
}

class EarlierFolder : public ::testing::TestWithParam<HomeCase> {
  protected:
    TempFolder home_;
};

TEST_P(EarlierFolder, IsMovedOnceWithOneRenameOrStaysInUse) {
    const HomeCase& c = GetParam();
    const fs::path& home = home_.path();
    c.lay_out(home);

    const FolderMove move = move_earlier_folder(earlier_support_folder(home), fresh(home));

    EXPECT_EQ(move.folder, c.earlierInUse ? earlier(home) : fresh(home));
    EXPECT_EQ(fs::exists(fresh(home) / "preferences.json"), c.moved);
    EXPECT_EQ(fs::exists(fresh(home) / "Diagnostics"), c.moved);
    EXPECT_EQ(fs::exists(home / "Library"), !c.libraryGone);
    // An empty expected note means no note. The streamed `*move.note` is evaluated only when the
    // expectation fails, that is, only when a note exists.
    if (*c.note == '\0') {
        EXPECT_FALSE(move.note) << *move.note;
    } else {
        ASSERT_TRUE(move.note);
        EXPECT_NE(move.note->find(c.note), std::string::npos) << *move.note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Homes, EarlierFolder,
    ::testing::Values(HomeCase{"NoEarlierFolder", [](const fs::path&) {}, false, false, true, ""},
                      HomeCase{"AnEarlierFolderAloneMovesAndTakesItsEmptyParentsAlong",
                               earlier_folder, true, false, true, "moved"},
                      HomeCase{"ParentsThatHoldMoreStay",
                               [](const fs::path& home) {
                                   earlier_folder(home);
                                   // A sibling of Morvi keeps the parent folders non-empty, so
                                   // they stay while Morvi itself still moves.
                                   fs::create_directories(home /
                                                          "Library/Application Support/Other");
                               },
                               true, false, false, "moved"},
                      HomeCase{"ANewFolderThatExistsWinsAndTheEarlierOneIsLeftAlone",
                               [](const fs::path& home) {
                                   earlier_folder(home);
                                   fs::create_directories(fresh(home));
                               },
                               false, false, false, ""},
                      HomeCase{"AnEarlierFolderThatIsALinkIsLeftAlone",
                               [](const fs::path& home) {
                                   // The real folder lives under "elsewhere", and only a directory
                                   // link stands at the earlier path. That link is neither moved
                                   // nor followed.
                                   earlier_folder(home / "elsewhere");
                                   fs::create_directories(home / "Library/Application Support");
                                   fs::create_directory_symlink(earlier(home / "elsewhere"),
                                                                earlier(home));
                               },
                               false, false, false, ""},
                      HomeCase{"AMoveThatFailsKeepsTheEarlierFolderInUse",
                               [](const fs::path& home) {
                                   earlier_folder(home);
                                   // A regular file named .local makes .local/share impossible to
                                   // create, so the move fails. The earlier folder then serves
                                   // this run, and the note says it stays in use.
                                   std::ofstream(home / ".local")
                                       << "a file where a folder belongs";
                               },
                               false, true, false, "stays in use"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
