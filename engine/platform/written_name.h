#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvi {

// The one rule for every file Morvi writes (preferences, locale file, tray icon, diagnostics
// files, camera log): it writes only where nothing or a regular file stands at the name. A
// symbolic link, a folder, a FIFO, a device or a socket there is refused, not replaced: the write
// does not happen, the thing at the name and whatever it leads to stay exactly as they are, and
// the writer says so once in the log.

// Why a write did not happen.
struct WriteProblem {
    std::string message;
    bool refused = false;   // by the rule above
    bool repeated = false;  // a refusal of this file that was reported before in this run
};

// The problem of a write the rule refused for `reason`: marked repeated for every refusal of
// `file` after the first in this run, so that a writer refused again and again (a row a second,
// every saved setting) reports it once. Any thread.
WriteProblem refused_write(const std::filesystem::path& file, std::string reason);

// Why writing at `file` is refused, judged by what stands at the name itself (a link is not
// followed); nothing when the name is free or holds a regular file.
std::optional<std::string> refusal_at(const std::filesystem::path& file);

// Why a write is refused where an entry of this type (`st_mode`) stands; nothing for a regular
// file.
std::optional<std::string> refusal_for_type(unsigned mode);

}  // namespace morvi
