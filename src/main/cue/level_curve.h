#pragma once

namespace morvi::cue {

// The eased overlay level at fraction t of a fade from one level to another: from, to and t are
// each clamped to 0..1, the curve is smootherstep, and the result stays within 0..1. At t = 1
// the result is exactly `to`.
double level_for(double from, double to, double t);

}  // namespace morvi::cue
