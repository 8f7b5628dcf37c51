#pragma once

#include <optional>

namespace morvi {

// Which joint of a finger counts towards the approach.
struct DetectionPolicy {
    // Before an episode only the fingertip counts (or, with the fallback, the joint next to it
    // when the tip is missing); during an episode the nearer of the two keeps it alive.
    static std::optional<double> distance(std::optional<double> tip, std::optional<double> adjacent,
                                          bool episode, bool fallback);
};

}  // namespace morvi
