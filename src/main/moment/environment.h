#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morvi {

// The process environment as the shell reads it: a variable's value, or nothing when it is not
// set. Injected so that tests choose HOME and the locale variables.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

Environment process_environment();

// HOME, or "." when HOME is not set or not valid UTF-8.
std::filesystem::path home_folder(const Environment& environment);

}  // namespace morvi
