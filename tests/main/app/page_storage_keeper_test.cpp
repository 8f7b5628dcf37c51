#include "app/page_storage_keeper.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvi {
namespace {

// A run as the keeper sees it: one letter a look at the folder, then the end of the run.
//   F  the folder takes no files
//   t  it takes files, and the page can be asked
//   u  it takes files, but the page cannot be asked (not there yet)
struct KeptRun {
    const char* name;
    const char* looks;
    int asked;  // times the page was asked to store again
    // What the log says, in order: "refused", "again", "lost", each said once a run.
    std::vector<std::string> said;
};

void PrintTo(const KeptRun& run, std::ostream* out) {
    *out << run.name;
}

class PageStorageKeeperTest : public ::testing::TestWithParam<KeptRun> {};

TEST_P(PageStorageKeeperTest, AsksThePageOnceTheFolderTakesFilesAgainAndTellsWhatIsAtRisk) {
    const KeptRun& run = GetParam();
    char look = 't';
    int asked = 0;
    std::vector<std::string> lines;
    PageStorageKeeper keeper("/home/u/.local/share/morvi",
                             {[&]() -> std::optional<std::string> {
                                  return look == 'F'
                                             ? std::optional<std::string>("No space left on device")
                                             : std::nullopt;
                              },
                              [&] {
                                  ++asked;
                                  return look == 't';
                              },
                              [&](std::string_view line) { lines.emplace_back(line); }});
    for (const char* at = run.looks; *at != '\0'; ++at) {
        look = *at;
        keeper.check();
    }
    keeper.finish();

    EXPECT_EQ(asked, run.asked);
    std::vector<std::string> said;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("the pages' storage in /home/u/.local/share/morvi: ", 0), 0u) << line;
        if (line.find("not written while the folder takes no files (No space left on device)") !=
            std::string::npos) {
            said.emplace_back("refused");
        } else if (line.find("may be lost") != std::string::npos) {
            said.emplace_back("lost");
        } else if (line.find("is written again") != std::string::npos) {
            said.emplace_back("again");
        } else {
            said.push_back(line);
        }
    }
    EXPECT_EQ(said, run.said);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PageStorageKeeperTest,
    ::testing::Values(KeptRun{"NeverFull", "ttt", 0, {}},
                      KeptRun{"FullThenRoom", "FFtt", 1, {"refused", "again"}},
                      KeptRun{"TwoFullSpells", "FtFt", 2, {"refused", "again"}},
                      KeptRun{"ThePageComesLater", "Fuut", 3, {"refused", "again"}},
                      KeptRun{"FullToTheEnd", "tF", 0, {"refused", "lost"}},
                      KeptRun{"ThePageNeverCame", "Fu", 1, {"refused", "lost"}},
                      KeptRun{
                          "LostAfterASpellThatWasKept", "FtFu", 2, {"refused", "again", "lost"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
