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

// Appends the text (whole lines) to a diagnostics file with one write while the file is below
// the cap, as platform/log_append.h does: created private to the user (0600) whatever the
// file-creation mask (the files tell when the user's hand was at the mouth), never through a
// symbolic link, never waiting on a FIFO, a short write cut back to the text's start. Anything
// but a regular file at the name is left as it is: diagnostics go on without that file. What keeps
// a file from being written, that or a failure (a full disk), is told once a run on standard
// error. Nothing when the name is refused, the text was written or the file is full; otherwise
// the system's message.
std::optional<std::string> append_to_file(const std::filesystem::path& file, std::string_view text);

// Creates the folder with every missing parent, each new one private (0700) whatever the
// file-creation mask, and makes the folder itself private; nothing on success, else the system's
// message. An empty path names no folder: diagnostics cannot be kept in this run.
std::optional<std::string> create_folder(const std::filesystem::path& folder);

}  // namespace morvi::diagnostics
