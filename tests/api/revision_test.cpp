/*
 * Checks that revision_from_double turns a double into a uint64_t counter. It truncates toward
 * zero and gives 0 for negatives, NaN and anything below 1. It gives the maximum for 2^64 and
 * above, infinity included.
 */
#include "api/revision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvi {
namespace {

TEST(RevisionFromDouble, SaturatesWhatTheCounterCannotHold) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double revision;
        std::uint64_t expected;
    };
    // 0x1.fffffffffffffp63 equals 2^64 − 2^11, so it converts exactly to 0xFFFFFFFFFFFFF800;
    // 0x1p64 is the first case that must saturate.
    for (const Case c : {
             Case{-3, 0},
             Case{-0.5, 0},
             Case{std::nan(""), 0},
             Case{-kInf, 0},
             Case{0, 0},
             Case{0.9, 0},
             Case{41.7, 41},
             Case{0x1p53, std::uint64_t{1} << 53},
             Case{0x1.fffffffffffffp63, 0xFFFFFFFFFFFFF800u},  // the largest double below 2^64
             Case{0x1p64, kMax},
             Case{1e300, kMax},
             Case{kInf, kMax},
         }) {
        // The input is streamed so a failing case names its value.
        EXPECT_EQ(revision_from_double(c.revision), c.expected) << c.revision;
    }
}

}  // namespace
}  // namespace morvi
