#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace morvi::diagnostics {

// Values as the diagnostics files write them: the same text in every process locale.

// Plain decimal, with a leading "-" when negative.
template <std::integral Integer>
std::string integer_text(Integer value) {
    std::array<char, 24> text{};
    const std::to_chars_result end = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), end.ptr);
}

inline std::string_view flag_text(bool value) {
    return value ? "true" : "false";
}

// Plain decimal notation with the fewest digits that read back as the same number, never an
// exponent and no ".0" on a whole number: 12.0 is "12", 0.5 is "0.5", 1e-7 is "0.0000001".
// Infinities and NaN, which no page can send as JSON, would read "inf" and "nan".
std::string plain_decimal(double value);

}  // namespace morvi::diagnostics
