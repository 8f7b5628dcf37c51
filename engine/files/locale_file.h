#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/environment.h"

namespace morvi {

// The locale file remembers the user's explicit choice of the interface language across runs:
// the language code and a line feed. The shell writes it when the user chooses; the shell at
// start and the engine whenever it shows a dialog read it.

// Receives one line for the log.
using LogLine = std::function<void(std::string_view line)>;

// The locale file in the application's folder `folder`.
std::filesystem::path locale_file(const std::filesystem::path& folder);

// The locale file in Morvi's own folder (`morvi_support_folder`); nothing when there is none.
std::optional<std::filesystem::path> locale_file();

// The language stored in `file`. It is read like every store: only a regular file of a few KiB at
// most, never waiting on a FIFO, never reading a device. A missing file is no language; anything
// else that names no language is no language and one line for the log.
std::optional<std::string> stored_language(const std::filesystem::path& file, const LogLine& log);

// The interface language: the stored choice when there is one, else the system's.
std::string interface_language(const std::optional<std::filesystem::path>& file,
                               const Environment& environment, const LogLine& log);

// The interface language as the engine reads it whenever it shows a person something: the
// process's locale file, else its system language, read anew at each call. Quiet about a locale
// file that cannot be used: the shell reported it once at its start.
std::string current_interface_language();

// Stores the language and a line feed: atomically, readable by this user only, its folder made
// first. Whatever stands at the name but a folder is replaced (the rule for stores of
// files/written_name.h), what it replaced told in the log once. A failure is logged once a run
// and otherwise ignored.
void store_language(const std::filesystem::path& file, std::string_view language,
                    const LogLine& log);

// Deletes whatever stands at the name but a folder: a link itself, never what it leads to. What
// it removed in place of a regular file (a link, a FIFO, a device) is told in the log once. A
// failure, a missing file or a folder included, is ignored.
void remove_stored_language(const std::filesystem::path& file, const LogLine& log);

}  // namespace morvi
