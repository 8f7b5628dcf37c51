#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::diagnostics {

// A diagnostics file stops growing once it has reached this size; it ends at most one line
// beyond it.
inline constexpr std::uintmax_t kLogCapacityBytes = 5'000'000;

// Whether one more line may be appended: the file is smaller than the cap, or its size cannot be
// read (it does not exist yet, for example).
bool log_has_capacity(const std::filesystem::path& file);

// Appends the text with one write: the file is opened for appending (created private to the
// user, 0600, whatever the file-creation mask: the files tell when the user's hand was at the
// mouth), written and closed, so lines from several threads or processes never interleave and no
// file stays open. Nothing on success; the system's message when the file cannot be opened or the
// text was not written whole.
std::optional<std::string> append_to_file(const std::filesystem::path& file, std::string_view text);

// Creates the folder with every missing parent, each new one private (0700) whatever the
// file-creation mask, and makes the folder itself private; nothing on success, else the system's
// message. An empty path names no folder: diagnostics cannot be kept in this run.
std::optional<std::string> create_folder(const std::filesystem::path& folder);

}  // namespace morvi::diagnostics
