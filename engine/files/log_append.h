#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "files/written_name.h"

namespace morvi {

// Appends `text` (whole lines) to the log file at `file` with one write, creating it private to
// the user (0600). The file is opened for appending without following a symbolic link and without
// waiting for a FIFO's reader, so a call returns at once whatever stands at the name; anything but
// a regular file there is refused, as for every file that is no store (files/written_name.h),
// and left as it is. A file of `limit` bytes or more takes no more text (and that is no problem).
// A write that comes up short (a full disk) is cut back to where the text began, so the file holds
// whole lines only. A problem of a file met before in this run is marked repeated.
// Several threads or processes may append at once: one write each, so lines never interleave.
// Returns what went wrong, or nothing.
std::optional<WriteProblem> append_to_log(const std::filesystem::path& file, std::string_view text,
                                          std::uintmax_t limit);

}  // namespace morvi
