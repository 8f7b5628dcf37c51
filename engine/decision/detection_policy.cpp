/*
 * Picks the finger distance the gate sees: before an episode the tip, or the adjacent joint as
 * fallback; during one, the nearer.
 */
#include "decision/detection_policy.h"

namespace morvi {

std::optional<double> DetectionPolicy::distance(std::optional<double> tip,
                                                std::optional<double> adjacent, bool episode,
                                                bool fallback) {
    if (!episode) {
        if (tip)
            return tip;
        return fallback ? adjacent : std::nullopt;
    }
    // A NaN adjacent fails this comparison, so the tip is kept.
    if (tip && adjacent)
        return *adjacent < *tip ? adjacent : tip;
    return tip ? tip : adjacent;
}

}  // namespace morvi
