#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvi {

// What may stand at the name of a file Morvi writes depends on how the file is written.
//
// A store written whole (the preferences, the locale file) replaces anything but a folder at its
// name: a symbolic link, a FIFO, a device or a socket there gives way to the new regular file
// through the atomic rename over the name. The rename takes the name alone; nothing that stood
// there is followed or opened, so a link's target, a FIFO's reader and a device are never touched.
// What was replaced is told once. A folder at the name refuses the write.
//
// Every other file (the tray icon's image, the diagnostics files, the camera log) is written only
// where nothing or a regular file stands at its name; a link, a folder, a FIFO, a device or a
// socket there refuses the write.
//
// A refused write does not happen: the thing at the name and whatever it leads to stay exactly as
// they are. Whatever keeps a file from being written, refusal or failure (a full disk), its writer
// says so once in the log.

// Why a write did not happen.
struct WriteProblem {
    std::string message;
    bool refused = false;   // by the rules above
    bool repeated = false;  // a problem of this file that was reported before in this run
};

// The problem of a write refused for `reason`.
WriteProblem refused_write(const std::filesystem::path& file, std::string reason);

// The problem of a write that failed with `message`.
WriteProblem failed_write(const std::filesystem::path& file, std::string message);

// Whether this is the first time in this run that a writer of `file` tells about `topic`, so that
// a writer that meets the same thing again and again (a row a second, every saved setting)
// reports it once. Any thread.
bool first_told(const std::filesystem::path& file, std::string_view topic);

// Why writing at `file` is refused where only a regular file may stand, judged by what stands at
// the name itself (a link is not followed); nothing when the name is free or holds a regular file.
std::optional<std::string> refusal_at(const std::filesystem::path& file);

// Why such a write is refused where an entry of this type (`st_mode`) stands; nothing for a
// regular file.
std::optional<std::string> refusal_for_type(unsigned mode);

}  // namespace morvi
