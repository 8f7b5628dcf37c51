/*
 * Drives one PageRecovery per table row with a series of page losses and compares each answer of
 * load_again_after_loss with the expected one. The losses are offsets from a fixed start on
 * PageRecovery's own clock.
 */
#include "fw/page_recovery.h"

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvi::fw {
namespace {

using std::chrono::milliseconds;

// The offsets in `losses` and the answers in `loaded_again` pair up in order, so both lists have
// the same length.
struct LossCase {
    const char* name;
    std::vector<milliseconds> losses;  // since the first
    std::vector<bool> loaded_again;
};

class PageRecoveryTable : public ::testing::TestWithParam<LossCase> {};

TEST_P(PageRecoveryTable, LoadsAgainUnlessTheThirdLossFallsWithinAMinute) {
    // Five hours after the clock's epoch; every loss is an offset from this point.
    const PageRecovery::Clock::time_point start{std::chrono::hours(5)};
    PageRecovery recovery;
    std::vector<bool> loaded_again;
    for (const milliseconds after : GetParam().losses) {
        loaded_again.push_back(recovery.load_again_after_loss(start + after));
    }
    EXPECT_EQ(loaded_again, GetParam().loaded_again);
}

// The rows pin the limit: a third loss at 59,999 ms is refused, while one at exactly 60,000 ms
// loads again. In the burst, the loss at 101,000 ms comes less than a minute after the one at
// 100,000 ms, so it is refused even though the first loss was long before.
INSTANTIATE_TEST_SUITE_P(
    Table, PageRecoveryTable,
    ::testing::Values(LossCase{"one", {milliseconds(0)}, {true}},
                      LossCase{"two at once", {milliseconds(0), milliseconds(0)}, {true, true}},
                      LossCase{"three within a minute",
                               {milliseconds(0), milliseconds(10'000), milliseconds(59'999)},
                               {true, true, false}},
                      LossCase{"the third a minute after the first",
                               {milliseconds(0), milliseconds(10'000), milliseconds(60'000)},
                               {true, true, true}},
                      LossCase{"now and then",
                               {milliseconds(0), milliseconds(40'000), milliseconds(80'000),
                                milliseconds(120'000)},
                               {true, true, true, true}},
                      LossCase{"a burst after a quiet spell",
                               {milliseconds(0), milliseconds(100'000), milliseconds(100'500),
                                milliseconds(101'000)},
                               {true, true, true, false}}),
    [](const ::testing::TestParamInfo<LossCase>& info) {
        // Parameter names in gtest may hold only letters, digits and underscores, so "two at once"
        // becomes two_at_once.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
}  // namespace morvi::fw
