#pragma once

#include <string_view>

namespace morvi::fw {

// Writes one line of the application's log (standard error) behind the prefix every line of it
// carries, "morvi: ".
void log_line(std::string_view text);

}  // namespace morvi::fw
