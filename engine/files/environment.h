#pragma once

#include <functional>
#include <optional>
#include <string>

namespace morvi {

// The process environment as Morvi reads it: a variable's value, or nothing when it is not set.
// Injected so that tests choose HOME and the locale variables.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

Environment process_environment();

}  // namespace morvi
