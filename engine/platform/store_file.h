#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Replaces the file at `file` with `bytes` atomically (a temporary file beside it, synced and
// renamed over it, the folder synced), readable and writable by this user only (0600) whatever the
// umask. A symbolic link at the name stays a link: the file it leads to is replaced. The folder
// must exist. Returns what went wrong, or nothing.
std::optional<std::string> write_store_file(const std::filesystem::path& file,
                                            std::string_view bytes);

// Where a write to `file` must go so that a symbolic link there stays a link: the end of its
// chain of links (possibly a file that does not exist yet), or `file` itself when it is no link.
// Nothing when the chain cannot be followed (a loop, an unreadable link).
std::optional<std::filesystem::path> write_target(const std::filesystem::path& file);

// Removes the temporary files `<file>.XXXXXX` (six letters or digits) that an interrupted
// atomic write left beside `file`: regular files last changed more than `age` before `now`, so a
// write in progress elsewhere is never disturbed. Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& file, std::filesystem::file_time_type now,
                             std::chrono::seconds age = std::chrono::seconds{60});

}  // namespace morvi
