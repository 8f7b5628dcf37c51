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

// The user's home by the engine's rule (HOME when it is an absolute UTF-8 path, else the
// account's home folder), so that every file of Morvi lands in one folder; "." when there is none.
std::filesystem::path home_folder(const Environment& environment);

}  // namespace morvi
