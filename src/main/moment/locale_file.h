#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "moment/environment.h"

namespace morvi {

// The file that remembers the user's explicit language choice across runs: "locale" in the
// application's folder.
std::filesystem::path locale_file(const std::filesystem::path& app_folder);

// The language the file's content names: "de" or "en" with nothing but white space around it.
std::optional<std::string> language_in_locale_file(std::string_view content);

// The interface language at start: the locale file's, else the system's.
std::string start_language(const Environment& environment, const std::filesystem::path& file);

// Writes the language and a line feed, creating the folder first; failures are ignored.
void store_locale_file(const std::filesystem::path& file, std::string_view language);
// Deletes the file; a failure, a missing file included, is ignored.
void remove_locale_file(const std::filesystem::path& file);

}  // namespace morvi
