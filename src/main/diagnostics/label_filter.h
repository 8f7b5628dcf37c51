#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvi::diagnostics {

// The page's error labels as a CSV value: only A-Z, a-z, 0-9 and "-" are kept, in order, up to
// the limit; everything else (blanks, commas, line feeds, any other byte) is dropped, so the
// value can never break a row.
std::string diagnostic_label(std::string_view text, std::size_t limit);

// The limit of the label columns.
inline constexpr std::size_t kLabelLimit = 32;

}  // namespace morvi::diagnostics
