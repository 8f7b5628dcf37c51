#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace morvi::diagnostics {

// Every diagnostics row has this many values: the page's 30, the engine's 29 and the 36 of the
// performance record.
inline constexpr std::size_t kCsvColumnCount = 95;

// The column names in their order.
std::span<const std::string_view, kCsvColumnCount> csv_column_names();

// The names joined by "," and ended by one line feed: the CSV file's first line.
std::string csv_header();

}  // namespace morvi::diagnostics
