#pragma once

#include <string_view>

namespace morvi {

// Problems worth a trace that the user never sees (standard error, one line each).
void log_warning(std::string_view message);

}  // namespace morvi
