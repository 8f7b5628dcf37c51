#include "platform/earlier_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/private_folder.h"

namespace morvi {

namespace {

bool anything_at(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool real_folder(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::error_code rename_folder(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const std::error_code missing = make_folder_path(to.parent_path()))
        return missing;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

}  // namespace

std::filesystem::path earlier_support_folder(const std::filesystem::path& home) {
    return home / "Library" / "Application Support" / "Morvi";
}

FolderMove move_earlier_folder(const std::filesystem::path& earlier,
                               const std::filesystem::path& folder) {
    // Anything at the new name, even a file or a dangling link, means the move happened before
    // or the user put it there: the earlier folder is no longer this version's business. Where
    // the new name cannot even be looked at, the rename fails and the earlier folder stays.
    if (anything_at(folder) || !real_folder(earlier))
        return {folder, std::nullopt};
    if (const std::error_code failure = rename_folder(earlier, folder)) {
        return {earlier, "could not move " + earlier.string() + " to " + folder.string() + " (" +
                             failure.message() + "); it stays in use for this run"};
    }
    // rmdir leaves a folder that still holds something, which is what is wanted.
    const std::filesystem::path support = earlier.parent_path();
    if (rmdir(support.c_str()) == 0)
        (void)rmdir(support.parent_path().c_str());
    return {folder, "moved " + earlier.string() + " to " + folder.string()};
}

}  // namespace morvi
