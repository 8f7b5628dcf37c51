#pragma once

#include <string>

namespace morvi::cue {

// Numbers in cue log lines, the same in every locale.

// The shortest decimal text that reads back as the same number: 4.0 is "4", 2.7 is "2.7".
std::string shortest_decimal(double value);
// Exactly three decimals: 1 is "1.000", 0.02 is "0.020".
std::string three_decimals(double value);

}  // namespace morvi::cue
