#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/environment.h"
#include "files/locale_file.h"

namespace morvi {

// The locale file as the shell uses it, at the path its run settled (the file and its rules:
// files/locale_file.h). An empty path stands for a run that keeps no locale file. Problems
// with the file are reported on standard error, one line each.

// The interface language at start: the locale file's, else the system's.
std::string start_language(const Environment& environment, const std::filesystem::path& file);

// Stores the user's explicit choice; a failure is reported and otherwise ignored.
void store_locale_file(const std::filesystem::path& file, std::string_view language);

// Removes a stored choice, and reports what it removed when that was no regular file; a
// failure, no stored choice included, is ignored.
void remove_locale_file(const std::filesystem::path& file);

}  // namespace morvi
