#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace morvi::diagnostics {

// How many of the shell's own diagnostics files (CSV files and cue logs of all runs) stay in the
// folder when diagnostics are switched on.
inline constexpr std::size_t kKeptRunFiles = 18;

// Deletes all but the newest `keep` files whose names are valid UTF-8 and begin with
// "morvi-alpha-", by modification time; a file whose time cannot be read counts as older than
// every other. Other files (the engine's camera log) are never touched; entries that cannot be
// read are skipped and deletion failures ignored. Nothing, or the system's message when the
// folder cannot be listed.
std::optional<std::string> keep_newest_run_files(const std::filesystem::path& folder,
                                                 std::size_t keep);

}  // namespace morvi::diagnostics
