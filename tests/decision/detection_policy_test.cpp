#include "decision/detection_policy.h"

#include <optional>

#include <gtest/gtest.h>

namespace morvi {
namespace {

TEST(DetectionPolicy, PicksJointByEpisodeAndFallback) {
    const auto none = std::optional<double>{};
    struct Case {
        std::optional<double> tip;
        std::optional<double> adjacent;
        bool episode;
        bool fallback;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {0.3, 0.2, false, false, 0.3},    // before an episode the tip wins even when farther
        {0.3, 0.2, false, true, 0.3},     //
        {none, 0.2, false, false, none},  // no tip, no fallback
        {none, 0.2, false, true, 0.2},    // fallback to the adjacent joint
        {none, none, false, true, none},  //
        {none, 0.2, true, false, 0.2},    // in an episode the fallback does not matter
        {0.3, 0.2, true, false, 0.2},     // the nearer joint
        {0.2, 0.3, true, true, 0.2},      //
        {0.3, none, true, false, 0.3},    //
        {none, none, true, true, none},   //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectionPolicy::distance(c.tip, c.adjacent, c.episode, c.fallback), c.expected)
            << c.tip.value_or(-1) << " " << c.adjacent.value_or(-1) << " " << c.episode << " "
            << c.fallback;
    }
}

}  // namespace
}  // namespace morvi
