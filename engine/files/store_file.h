#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/written_name.h"

namespace morvi {

// File-system steps of a store kept in one file, safe against whatever stands at its name.

struct StoreFileContents {
    enum class Outcome {
        Read,     // `bytes` holds the whole file
        Missing,  // nothing at the name (or a link that leads nowhere, or no folder to hold it)
        Refused,  // something is there that must not be read as the store; `problem` says why
    };
    Outcome outcome = Outcome::Missing;
    std::vector<char> bytes;
    std::string problem;
};

// Reads the file at `file` (following links) only when it is a regular file of at most `limit`
// bytes. Never waits on a FIFO and never reads a device.
StoreFileContents read_store_file(const std::filesystem::path& file, std::uintmax_t limit);

// What writing a store did.
struct StoreWrite {
    // Why the store was not written; nothing when it was.
    std::optional<WriteProblem> problem;
    // When the store was written in place of something other than a regular file, what that was,
    // for the log ("the symbolic link to …", "the FIFO"): the first time in this run that this
    // file replaced one; nothing otherwise.
    std::optional<std::string> replaced;
};

// Replaces the store at `file` with `bytes` atomically (a temporary file `<file>.XXXXXX` beside
// it, made new and private, synced and renamed over the name, the folder synced), readable and
// writable by this user only (0600) whatever the umask. Under the rule of files/written_name.h
// for stores, anything but a folder at the name (a symbolic link, a FIFO, a device) is replaced by
// the new file without being followed or opened; a folder there refuses the write. The folder that
// holds the store must exist.
StoreWrite write_store_file(const std::filesystem::path& file, std::string_view bytes);

// The log's words for a store written in place of `replaced` (from `StoreWrite`).
std::string replaced_note(const std::string& replaced);

// Removes whatever but a folder stands at the store's name, the name alone: a link is not
// followed, a FIFO or a device not opened, so what a link leads to stays as it is. When that was
// something other than a regular file, what it was, for the log ("the symbolic link to …", "the
// FIFO"): the first time in this run that this file removed one; nothing otherwise, and nothing
// when nothing was removed.
std::optional<std::string> remove_store_file(const std::filesystem::path& file);

// The log's words for a store removed in place of `removed` (from `remove_store_file`).
std::string removed_note(const std::string& removed);

// Removes the temporary files `<file>.XXXXXX` (six letters or digits) that an interrupted
// atomic write left beside `file`: regular files last changed more than `age` before `now`, so a
// write in progress elsewhere is never disturbed. Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& file, std::filesystem::file_time_type now,
                             std::chrono::seconds age = std::chrono::seconds{60});

}  // namespace morvi
