#include "app/run_folders.h"

#include <system_error>
#include <utility>

#include "files/earlier_folder.h"
#include "files/private_folder.h"

namespace morvi {
namespace {

// The folder itself, or the nearest folder above it that exists: where it would be made.
std::filesystem::path nearest_folder(std::filesystem::path path) {
    std::error_code error;
    while (path.has_relative_path() && !std::filesystem::is_directory(path, error)) {
        path = path.parent_path();
    }
    return path;
}

// Makes the folder (private) and tries it; a note when it takes no files. Nothing is made where
// no file could be saved anyway, nor where the folder must exist already (`existing_only`). The
// application's folder is watched for the time it takes files again (app/settings_keeper.h).
RunFolder settle(const char* what, const std::optional<std::filesystem::path>& path,
                 std::vector<std::string>& notes, bool watched, bool existing_only = false) {
    if (!path) {
        notes.push_back(std::string("no ") + what + " (no home folder): nothing is kept there in " +
                        "this run");
        return {};
    }
    const std::error_code failure = folder_refusal(*path, existing_only, 0);
    if (failure) {
        notes.push_back(std::string(what) + " " + path->string() + " takes no files (" +
                        failure.message() + "): nothing is saved there " +
                        (watched ? "until it takes files" : "in this run"));
    }
    return {path, !failure, existing_only};
}

}  // namespace

std::error_code folder_refusal(const std::filesystem::path& folder, bool existing_only,
                               std::size_t size) {
    std::error_code failure = folder_takes_files(nearest_folder(folder));
    if (!failure && existing_only && folder_content(folder) != FolderContent::data) {
        failure = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (!failure) {
        failure = make_private_folder(folder);
    }
    if (!failure) {
        failure = folder_takes_a_file_of(folder, size);
    }
    return failure;
}

SettledFolders settle_run_folders(const Environment& environment,
                                  const std::function<void()>& before_move) {
    AppFolders folders = app_folders(environment);
    SettledFolders settled;
    const std::optional<std::filesystem::path> home = home_folder(environment);
    bool earlier_in_use = false;
    if (home && folders.data) {
        const std::filesystem::path chosen = *folders.data;
        FolderMove move = move_earlier_folder(earlier_support_folder(*home), chosen, before_move);
        earlier_in_use = move.folder != chosen;
        if (move.note) {
            settled.notes.push_back(std::move(*move.note));
        }
        // A runtime folder inside the application's folder lies in whichever one is in use.
        if (folders.runtime && folders.runtime->parent_path() == chosen) {
            folders.runtime = move.folder / folders.runtime->filename();
        }
        folders.data = std::move(move.folder);
    }
    settled.folders.data =
        settle("application folder", folders.data, settled.notes, true, earlier_in_use);
    settled.folders.cache = settle("cache folder", folders.cache, settled.notes, false);
    settled.folders.runtime = settle("runtime folder", folders.runtime, settled.notes, false);
    return settled;
}

}  // namespace morvi
