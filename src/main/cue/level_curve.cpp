#include "cue/level_curve.h"

#include <algorithm>
#include <cmath>

namespace morvi::cue {
namespace {

// NaN counts as 0, so no comparison below ever sees it.
double unit(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

}  // namespace

double level_for(double from, double to, double t) {
    from = unit(from);
    to = unit(to);
    t = unit(t);
    if (t == 1.0) {
        // The eased curve reaches 1 at t = 1, but from + (to - from) may miss `to` by rounding.
        return to;
    }
    const double eased = t * t * t * (t * (6.0 * t - 15.0) + 10.0);
    // Adding 0 turns a -0 into 0, which a log line would otherwise show as "-0.000".
    return std::clamp(from + (to - from) * eased, 0.0, 1.0) + 0.0;
}

}  // namespace morvi::cue
