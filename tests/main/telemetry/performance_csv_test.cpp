#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "state/performance.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

// A process locale whose decimal separator is a comma. The machine may not have it installed;
// then it is compiled into a temporary folder from the locale sources, if those are there.
bool use_german_locale() {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        // A folder of this run's own: another copy of the suite may compile at the same time.
        static const TempFolder compiled;
        const std::filesystem::path& folder = compiled.path();
        const std::string compile = "localedef -i de_DE -f UTF-8 '" +
                                    (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int ignored = std::system(compile.c_str());
        setenv("LOCPATH", folder.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            return false;
        }
    }
    return std::string(std::localeconv()->decimal_point) == ",";
}

class GermanLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!use_german_locale()) {
            GTEST_SKIP() << "de_DE.UTF-8 is neither installed nor could it be compiled "
                            "(install the Debian package locales)";
        }
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(GermanLocale, CsvValuesKeepTheirDecimalPoint) {
    Performance p;
    p.cpuPercent = 12;
    p.peakRssMb = 181.25;
    p.thermal = -1;
    p.width = 640;
    p.height = 480;
    p.faceMs = 0.44;
    p.soundRequests = 1234567;
    p.soundEnabled = true;
    p.soundVolume = 0.35;
    p.reasonCounts = {0, 1, 2, 3, 4, 5, 6, 7};
    p.detectionMode = 1;
    p.detectionRadius = 0.04;
    p.startupStage = 3;
    p.sessionStartMs = 812.5;
    p.firstAnalysisMs = 1e22;

    const std::array<std::string, 36> csv = p.csv();
    const std::array<std::string, 36> expected{
        "12.0", "181.2", "-1",  "3", "640",    "480",  "0.4",   "0.0", "1234567",
        "0",    "0",     "0.0", "0", "0.0",    "true", "0.35",  "0",   "0",
        "0.0",  "0",     "0",   "0", "0",      "1",    "2",     "3",   "4",
        "5",    "6",     "7",   "1", "0.0400", "3",    "812.5", "",    "10000000000000000000000.0"};
    EXPECT_EQ(csv, expected);
}

TEST(PerformanceCsv, AFreshRecordIsZerosAndEmptyStartupTimes) {
    const std::array<std::string, 36> csv = Performance{}.csv();
    EXPECT_EQ(csv[3], "3");
    EXPECT_EQ(csv[14], "false");
    EXPECT_EQ(csv[15], "0.00");
    EXPECT_EQ(csv[31], "0.0000");
    EXPECT_EQ(csv[33], "");
    EXPECT_EQ(csv[34], "");
    EXPECT_EQ(csv[35], "");
}

}  // namespace
}  // namespace morvi
