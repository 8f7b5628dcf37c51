#include "app/settings_keeper.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvi {
namespace {

// A run as the keeper sees it, one letter a second:
//   F  a look answers that the folder takes no files
//   t  a look answers that it takes files, and the page can be asked
//   u  it takes files, but the page cannot be asked (not there yet)
//   h  the look hangs: no answer this second
//   a  the page reports that it stored again (no second passes)
// then the end of the run.
struct KeptRun {
    const char* name;
    bool took_files_at_start;
    const char* seconds;
    int looks;  // looks started
    int saves;  // times the stores were told to save again
    int asks;   // times the page was asked (also when it could not be)
    // What the log says, in order: "refused", "again", "lost", each said once a run.
    std::vector<std::string> said;
};

void PrintTo(const KeptRun& run, std::ostream* out) {
    *out << run.name;
}

class SettingsKeeperTest : public ::testing::TestWithParam<KeptRun> {};

TEST_P(SettingsKeeperTest, SavesAgainOnceTheFolderTakesFilesAndTellsWhatIsAtRisk) {
    const KeptRun& run = GetParam();
    int looks = 0;
    int saves = 0;
    int asks = 0;
    bool page_there = true;
    std::vector<std::string> lines;
    const std::string folder = "/home/u/.local/share/morvi";
    SettingsKeeper keeper(folder, run.took_files_at_start,
                          {[&] { ++looks; }, [&] { ++saves; },
                           [&] {
                               ++asks;
                               return page_there;
                           },
                           [&](std::string_view line) { lines.emplace_back(line); }});
    SettingsKeeper::Time now{};
    for (const char* at = run.seconds; *at != '\0'; ++at) {
        if (*at == 'a') {
            keeper.page_stored();
            continue;
        }
        now += std::chrono::seconds(1);
        page_there = *at != 'u';
        keeper.tick(now);
        if (*at != 'h') {
            keeper.looked(now, *at == 'F' ? std::optional<std::string>("No space left on device")
                                          : std::nullopt);
        }
    }
    keeper.finish();

    EXPECT_EQ(looks, run.looks);
    EXPECT_EQ(saves, run.saves);
    EXPECT_EQ(asks, run.asks);
    std::vector<std::string> said;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("application folder " + folder, 0), 0u) << line;
        if (line.find("takes no files (No space left on device)") != std::string::npos) {
            said.emplace_back("refused");
        } else if (line.find("may be lost") != std::string::npos) {
            said.emplace_back("lost");
        } else if (line.find("takes files again") != std::string::npos) {
            said.emplace_back("again");
        } else {
            said.push_back(line);
        }
    }
    EXPECT_EQ(said, run.said);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SettingsKeeperTest,
    ::testing::Values(
        KeptRun{"NeverFull", true, "tttat", 4, 0, 0, {}},
        KeptRun{"FullThenRoom", true, "FFtat", 4, 1, 1, {"refused", "again"}},
        KeptRun{"AskedAgainUntilThePageStores", true, "Ftttttttat", 9, 1, 2, {"refused", "again"}},
        KeptRun{"ThePageComesLater", true, "Fuuta", 4, 1, 3, {"refused", "again"}},
        KeptRun{"AReportWhileFullCountsForNothing", true, "Fata", 2, 1, 1, {"refused", "again"}},
        KeptRun{"FullAgainBeforeThePageStored", true, "FtFta", 4, 2, 2, {"refused", "again"}},
        KeptRun{"AHangingLookIsNotAskedTwice", true, "Fhhhta", 2, 1, 1, {"refused", "again"}},
        KeptRun{"FullToTheEnd", true, "tF", 2, 0, 0, {"refused", "lost"}},
        KeptRun{"ThePageNeverStored", true, "Ftt", 3, 1, 1, {"refused", "lost"}},
        KeptRun{"LostAfterASpellThatWasKept", true, "FtaFu", 4, 2, 2, {"refused", "again", "lost"}},
        // The start has said that the folder takes no files.
        KeptRun{"FullFromTheStartUntilRoom", false, "FFta", 3, 1, 1, {"again"}},
        KeptRun{"FullFromTheStartToTheEnd", false, "FFF", 3, 0, 0, {"lost"}},
        KeptRun{"FromTheStartThePageNeverStored", false, "Fuu", 3, 1, 2, {"lost"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
