/*
 * Prunes old run files from the diagnostics folder. It lists the folder once and records each run
 * file with its modification time. It then sorts them oldest first and removes the surplus beyond
 * `keep`.
 */
#include "diagnostics/retention.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include <glib.h>

namespace morvi::diagnostics {
namespace {

constexpr std::string_view kRunFilePrefix = "morvi-alpha-";

struct RunFile {
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> modified;  // none when unreadable
};

// A name that is not valid UTF-8 never counts as a run file, even if it has the prefix.
bool is_run_file(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) &&
           std::string_view(name).starts_with(kRunFilePrefix);
}

// Oldest first; an unreadable time before every readable one; ties keep the listing's order.
bool older(const RunFile& a, const RunFile& b) {
    // Two unreadable times compare equal, so the stable sort leaves them in listing order.
    if (!a.modified || !b.modified) {
        return !a.modified && b.modified;
    }
    return *a.modified < *b.modified;
}

}  // namespace

std::optional<std::string> keep_newest_run_files(const std::filesystem::path& folder,
                                                 std::size_t keep) {
    std::error_code failure;
    std::filesystem::directory_iterator entries(folder, failure);
    if (failure) {
        return failure.message();
    }
    std::vector<RunFile> files;
    // A failure while advancing ends the listing early; the files found so far are still pruned,
    // and no message is returned for it.
    for (const std::filesystem::directory_iterator end; entries != end;
         entries.increment(failure)) {
        if (failure) {
            break;
        }
        const std::filesystem::path& path = entries->path();
        if (!is_run_file(path)) {
            continue;
        }
        std::error_code unreadable;
        const std::filesystem::file_time_type modified =
            std::filesystem::last_write_time(path, unreadable);
        // Each time is read once here, so the sort compares fixed values even if a file changes
        // during pruning.
        files.push_back(RunFile{path, unreadable ? std::nullopt : std::optional(modified)});
    }
    // With 20 run files and keep 18, the two oldest are removed; at or below the count nothing is
    // removed.
    if (files.size() <= keep) {
        return std::nullopt;
    }
    std::stable_sort(files.begin(), files.end(), older);
    // files.size() - keep cannot underflow, because the check above returned when size <= keep.
    for (std::size_t index = 0; index < files.size() - keep; ++index) {
        std::error_code ignored;
        std::filesystem::remove(files[index].path, ignored);
    }
    return std::nullopt;
}

}  // namespace morvi::diagnostics
