#include "files/earlier_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "files/private_folder.h"

namespace morvi {

namespace {

namespace fs = std::filesystem;

std::error_code rename_folder(const fs::path& from, const fs::path& to) {
    if (const std::error_code missing = make_folder_path(to.parent_path()))
        return missing;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool real_folder(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when the real folder holds nothing but empty folders, as far as it can be looked into.
bool holds_only_folders(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!real_folder(entry->path()) || !holds_only_folders(entry->path()))
            return false;
    }
    return !error;
}

// Takes away the empty folders inside `folder`, so that a rename can replace it. Whatever
// appears meanwhile stays, and the rename then fails.
void remove_empty_folders_in(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (real_folder(entry->path())) {
            remove_empty_folders_in(entry->path());
            (void)rmdir(entry->path().c_str());
        }
    }
}

// The earlier version kept its web cache inside its folder; caches now live elsewhere.
void remove_leftover_cache(const fs::path& folder) {
    const fs::path cache = folder / "Caches";
    if (!real_folder(cache))
        return;
    std::error_code ignored;
    fs::remove_all(cache, ignored);
}

// Private like every file Morvi makes: links are left as they are, never followed.
void make_private_inside(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat info {};
        if (lstat(entry->path().c_str(), &info) != 0 || info.st_uid != geteuid())
            continue;
        if (S_ISDIR(info.st_mode))
            (void)chmod(entry->path().c_str(), 0700);
        else if (S_ISREG(info.st_mode))
            (void)chmod(entry->path().c_str(), 0600);
    }
    (void)chmod(folder.c_str(), 0700);
}

// An application's folder that does not exist or holds no data gives way to an earlier one.
bool takes_earlier_folder(FolderContent folder) {
    return folder == FolderContent::nothing || folder == FolderContent::no_data;
}

std::string left_note(const fs::path& earlier, const fs::path& folder) {
    return "an earlier version's folder " + earlier.string() +
           " was left as it is: " + folder.string() + " holds data already and stays in use";
}

}  // namespace

fs::path earlier_support_folder(const fs::path& home) {
    return home / "Library" / "Application Support" / "Morvi";
}

MoveChoice choose_move(FolderContent earlier, FolderContent folder) {
    if (earlier != FolderContent::data)
        return MoveChoice::use_new;
    if (!takes_earlier_folder(folder))
        return MoveChoice::use_new_earlier_left;
    return MoveChoice::move;
}

AfterFailedRename choose_after_failed_rename(FolderContent earlier, FolderContent folder) {
    if (earlier != FolderContent::data)
        return AfterFailedRename::use_new;
    if (!takes_earlier_folder(folder))
        return AfterFailedRename::use_new_earlier_left;
    return AfterFailedRename::keep_earlier;
}

FolderContent folder_content(const fs::path& path) {
    struct stat info {};
    // A name that cannot even be looked at (a file or a link loop above it) holds nothing either:
    // a rename there fails, and the earlier folder stays in use.
    if (lstat(path.c_str(), &info) != 0)
        return FolderContent::nothing;
    if (!S_ISDIR(info.st_mode))
        return FolderContent::other;
    std::error_code error;
    fs::directory_iterator listing(path, error);
    if (error)
        return FolderContent::other;
    return holds_only_folders(path) ? FolderContent::no_data : FolderContent::data;
}

FolderMove move_earlier_folder(const fs::path& earlier, const fs::path& folder,
                               const std::function<void()>& before_rename) {
    const FolderContent target = folder_content(folder);
    switch (choose_move(folder_content(earlier), target)) {
        case MoveChoice::use_new:
            return {folder, std::nullopt};
        case MoveChoice::use_new_earlier_left:
            return {folder, left_note(earlier, folder)};
        case MoveChoice::move:
            break;
    }
    if (before_rename)
        before_rename();
    if (target == FolderContent::no_data)
        remove_empty_folders_in(folder);
    if (const std::error_code failure = rename_folder(earlier, folder)) {
        switch (choose_after_failed_rename(folder_content(earlier), folder_content(folder))) {
            case AfterFailedRename::use_new:
                return {folder, std::nullopt};
            case AfterFailedRename::use_new_earlier_left:
                return {folder, left_note(earlier, folder)};
            case AfterFailedRename::keep_earlier:
                return {earlier, "could not move " + earlier.string() + " to " + folder.string() +
                                     " (" + failure.message() + "); it stays in use for this run"};
        }
    }
    remove_leftover_cache(folder);
    make_private_inside(folder);
    // rmdir leaves a folder that still holds something, which is what is wanted.
    const fs::path support = earlier.parent_path();
    if (rmdir(support.c_str()) == 0)
        (void)rmdir(support.parent_path().c_str());
    return {folder, "moved " + earlier.string() + " to " + folder.string()};
}

}  // namespace morvi
