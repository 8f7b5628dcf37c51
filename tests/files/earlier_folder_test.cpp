/*
 * Tests the one-time move of the app's folder from "Library/Application Support/Morvi" under the
 * home to ".local/share/morvi". A table of home layouts runs `move_earlier_folder` once on each
 * and checks which folder is used, whether the files arrived, whether "Library" is removed and
 * what the note says. Further tests check the pure choices `choose_move` and
 * `choose_after_failed_rename` for each pair of folder contents, the cleanup and permissions after
 * a move, and a race in which a hook passed as the third argument runs another move before this
 * one renames.
 */
#include "files/earlier_folder.h"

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
    // Builds the home inside a fresh temporary folder before the move runs.
    std::function<void(const fs::path& home)> lay_out;
    bool moved;         // the earlier folder's files are found in the new folder
    bool earlierInUse;  // the earlier folder stays the folder for this run
    bool libraryGone;   // "Library" is removed
    const char* note;   // a part of the note; empty: no note
};

void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.name;
}

// These paths must agree with `earlier_support_folder` and the new folder the code uses, since the
// results are compared against them.
fs::path earlier(const fs::path& home) {
    return home / "Library/Application Support/Morvi";
}

fs::path fresh(const fs::path& home) {
    return home / ".local/share/morvi";
}

// A folder that holds data: a preferences file plus a "Diagnostics" folder, both looked for after
// the move.
void earlier_folder(const fs::path& home) {
    fs::create_directories(earlier(home) / "Diagnostics");
    std::ofstream(earlier(home) / "preferences.json") << "{}\n";
}

class EarlierFolder : public ::testing::TestWithParam<HomeCase> {
  protected:
    // gtest builds a new fixture for each case, so each case gets its own empty home.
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
    // gtest evaluates the streamed message only on failure, so `*move.note` is read only when a
    // note exists.
    if (*c.note == '\0') {
        EXPECT_FALSE(move.note) << *move.note;
    } else {
        ASSERT_TRUE(move.note);
        // Only a fragment of the note is matched, so its wording may change around it.
        EXPECT_NE(move.note->find(c.note), std::string::npos) << *move.note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Homes, EarlierFolder,
    ::testing::Values(
        HomeCase{"NoEarlierFolder", [](const fs::path&) {}, false, false, true, ""},
        HomeCase{"AnEarlierFolderAloneMovesAndTakesItsEmptyParentsAlong", earlier_folder, true,
                 false, true, "moved"},
        HomeCase{"ParentsThatHoldMoreStay",
                 [](const fs::path& home) {
                     earlier_folder(home);
                     // A second folder beside "Morvi" keeps "Application Support" and "Library"
                     // from being empty, so both stay.
                     fs::create_directories(home / "Library/Application Support/Other");
                 },
                 true, false, false, "moved"},
        HomeCase{"ANewFolderWithoutDataTakesTheMove",
                 [](const fs::path& home) {
                     earlier_folder(home);
                     fs::create_directories(fresh(home) / "localstorage");
                     // Folders with no files in them do not count as data, so the move still goes
                     // ahead.
                     fs::create_directories(fresh(home) / "tray");
                 },
                 true, false, true, "moved"},
        HomeCase{"ANewFolderWithDataWinsAndTheEarlierOneIsLeftWithANote",
                 [](const fs::path& home) {
                     earlier_folder(home);
                     fs::create_directories(fresh(home) / "tray");
                     // One file is enough to count as data, so the new folder wins and the earlier
                     // one is left with a note.
                     std::ofstream(fresh(home) / "locale") << "de\n";
                 },
                 false, false, false, "was left"},
        HomeCase{
            "AnEmptyEarlierFolderStaysWhereItIs",
            [](const fs::path& home) { fs::create_directories(earlier(home) / "Diagnostics"); },
            false, false, false, ""},
        HomeCase{"AnEarlierFolderThatIsALinkIsLeftAlone",
                 [](const fs::path& home) {
                     earlier_folder(home / "elsewhere");
                     fs::create_directories(home / "Library/Application Support");
                     // The earlier path is a link to a real folder of data elsewhere; it is
                     // neither followed nor moved, and no note is made.
                     fs::create_directory_symlink(earlier(home / "elsewhere"), earlier(home));
                 },
                 false, false, false, ""},
        HomeCase{"AMoveThatFailsKeepsTheEarlierFolderInUse",
                 [](const fs::path& home) {
                     earlier_folder(home);
                     // A file where ".local" belongs blocks making the new folder's parents, so
                     // the rename fails and the earlier folder stays in use.
                     std::ofstream(home / ".local") << "a file where a folder belongs";
                 },
                 false, true, false, "stays in use"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChooseMove, MovesOnlyDataAndOnlyIntoAFolderWithoutData) {
    using enum FolderContent;
    using enum MoveChoice;
    using After = AfterFailedRename;
    struct Case {
        FolderContent earlier;
        FolderContent folder;
        MoveChoice first;          // at the first look
        AfterFailedRename second;  // on the look after a rename that failed
    };
    // Only data in the earlier folder leads to a move, and only when the new folder holds no data.
    // After a failed rename, a would-be move keeps the earlier folder, while the other outcomes
    // stay as at the first look.
    for (const Case& c : {Case{nothing, nothing, use_new, After::use_new},
                          Case{no_data, nothing, use_new, After::use_new},
                          Case{other, nothing, use_new, After::use_new},
                          Case{nothing, data, use_new, After::use_new},
                          Case{data, nothing, move, After::keep_earlier},
                          Case{data, no_data, move, After::keep_earlier},
                          Case{data, data, use_new_earlier_left, After::use_new_earlier_left},
                          Case{data, other, use_new_earlier_left, After::use_new_earlier_left}}) {
        // Cast to int only so a failure message can show the enum values.
        const auto earlier = static_cast<int>(c.earlier);
        const auto folder = static_cast<int>(c.folder);
        EXPECT_EQ(choose_move(c.earlier, c.folder), c.first) << earlier << " " << folder;
        EXPECT_EQ(choose_after_failed_rename(c.earlier, c.folder), c.second)
            << earlier << " " << folder;
    }
}

TEST(EarlierFolderMove, LeavesNoCacheAndMakesWhatWasMovedPrivate) {
    TempFolder home;
    earlier_folder(home.path());
    fs::create_directories(earlier(home.path()) / "Caches/WebKit");
    // A cache must not arrive in the new folder.
    std::ofstream(earlier(home.path()) / "Caches/WebKit/blob") << "x";
    fs::create_directories(earlier(home.path()) / "localstorage");
    std::ofstream(earlier(home.path()) / "localstorage/page.sqlite3") << "x";
    fs::permissions(earlier(home.path()) / "localstorage", fs::perms(0755));
    fs::permissions(earlier(home.path()) / "localstorage/page.sqlite3", fs::perms(0644));
    // Loose permissions are set first, so the tightening to 0700 for folders and 0600 for files
    // can be seen.
    fs::permissions(earlier(home.path()), fs::perms(0755));
    const fs::path foreign = home.path() / "foreign";
    std::ofstream(foreign) << "not Morvi's";
    fs::permissions(foreign, fs::perms(0644));
    // A link inside the folder to a file outside it; the file's unchanged 0644 shows the
    // permission change did not follow the link.
    fs::create_symlink(foreign, earlier(home.path()) / "link");

    const FolderMove move =
        move_earlier_folder(earlier_support_folder(home.path()), fresh(home.path()));

    ASSERT_EQ(move.folder, fresh(home.path()));
    EXPECT_FALSE(fs::exists(fresh(home.path()) / "Caches"));
    for (const fs::path& path : {fresh(home.path()), fresh(home.path()) / "localstorage",
                                 fresh(home.path()) / "Diagnostics"}) {
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0700)) << path;
    }
    for (const fs::path& path : {fresh(home.path()) / "localstorage/page.sqlite3",
                                 fresh(home.path()) / "preferences.json"}) {
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600)) << path;
    }
    EXPECT_EQ(fs::status(foreign).permissions(), fs::perms(0644)) << "a link is never followed";
}

// Two starts at once: the other start moves the folder between this one's look and its rename.
TEST(EarlierFolderMove, ARenameThatLosesToAnotherStartUsesItsResultAndMakesNoEarlierFolder) {
    TempFolder home;
    earlier_folder(home.path());
    const fs::path from = earlier_support_folder(home.path());
    const fs::path to = fresh(home.path());

    // The hook runs between this move's look and its rename; inside it, a whole move of the same
    // folder finishes first. An ASSERT inside the lambda returns only from the lambda.
    const FolderMove move = move_earlier_folder(from, to, [&] {
        FolderMove other = move_earlier_folder(from, to);
        ASSERT_EQ(other.folder, to);
    });

    // The losing rename must take the other start's result: the new folder, with no note.
    EXPECT_EQ(move.folder, to);
    EXPECT_FALSE(move.note) << *move.note;
    EXPECT_TRUE(fs::exists(to / "preferences.json"));
    // The losing start must not make the earlier folder again.
    EXPECT_FALSE(fs::exists(from));
}

}  // namespace
}  // namespace morvi
