#include "cue/log_numbers.h"

#include <array>
#include <charconv>

namespace morvi::cue {
namespace {

template <class... Format>
std::string written(double value, Format... format) {
    // Enough for any double in either form: 17 significant digits, sign, point and exponent,
    // or 309 integer digits with three decimals.
    std::array<char, 330> text{};
    const std::to_chars_result end =
        std::to_chars(text.data(), text.data() + text.size(), value, format...);
    return std::string(text.data(), end.ptr);
}

}  // namespace

std::string shortest_decimal(double value) {
    return written(value);
}

std::string three_decimals(double value) {
    return written(value, std::chars_format::fixed, 3);
}

}  // namespace morvi::cue
