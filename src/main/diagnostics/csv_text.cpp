#include "diagnostics/csv_text.h"

namespace morvi::diagnostics {

std::string plain_decimal(double value) {
    // Fixed notation without a precision is the shortest form that reads back; the largest
    // double needs 309 integer digits, the smallest positive one about 340 decimals.
    std::array<char, 400> text{};
    const std::to_chars_result end =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), end.ptr);
}

}  // namespace morvi::diagnostics
