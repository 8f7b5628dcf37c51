#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace morvi {

// The one rule for where Morvi's files live, shared by the engine, the shell and the pages' data
// so that all of them always land in the same folder:
// - HOME, when it is an absolute path in valid UTF-8;
// - otherwise (HOME unset, empty, relative or not UTF-8) the account's home folder from the
//   password database, under the same conditions;
// - otherwise there is no home, and nothing is written: never relative to the working folder.
// `homeVariable` and `accountHome` are nothing when they are not set.
std::optional<std::filesystem::path> choose_home_folder(
    std::optional<std::string_view> homeVariable, std::optional<std::string_view> accountHome);

// The home folder the password database gives this process's user; nothing without an entry.
std::optional<std::string> account_home_folder();

// `choose_home_folder` for this process, read at every call.
std::optional<std::filesystem::path> home_folder();

// `<home>/Library/Application Support`; nothing when there is no home.
std::optional<std::filesystem::path> application_support_folder();

// Where Morvi keeps its own files: the application-support folder's "Morvi"; nothing when there
// is no home.
std::optional<std::filesystem::path> morvi_support_folder();

}  // namespace morvi
