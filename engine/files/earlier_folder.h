#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morvi {

// Where earlier versions of Morvi kept their files: "<home>/Library/Application Support/Morvi".
std::filesystem::path earlier_support_folder(const std::filesystem::path& home);

// What one of the two folders holds, as far as the move cares.
enum class FolderContent {
    nothing,  // no such name, or one that cannot be looked at
    no_data,  // a real folder holding nothing but empty folders
    data,     // a real folder holding anything else
    other,    // a file, a symbolic link, something that cannot be looked into
};

// What a start does with an earlier version's folder.
enum class MoveChoice {
    use_new,               // nothing to move: the application's folder it is
    use_new_earlier_left,  // the application's folder, the earlier one left with its data
    move,                  // rename the earlier folder to the application's folder
};

// The choice on what the two folders hold. An earlier folder with data moves into an application's
// folder that does not exist or holds no data; where the application's folder holds anything more,
// it is kept and the earlier one left.
MoveChoice choose_move(FolderContent earlier, FolderContent folder);

// What a start does once its rename has failed.
enum class AfterFailedRename {
    use_new,               // another start has moved the folder meanwhile: its result is used
    use_new_earlier_left,  // the application's folder has come to hold data meanwhile
    keep_earlier,          // the earlier folder stays in use for this run
};

// The choice on what the two folders hold when they are looked at again after the rename failed:
// only an earlier folder that still holds data beside an application's folder without data stays
// in use.
AfterFailedRename choose_after_failed_rename(FolderContent earlier, FolderContent folder);

// What the path holds.
FolderContent folder_content(const std::filesystem::path& path);

// The application's folder for this run once an earlier version's folder has been dealt with.
struct FolderMove {
    std::filesystem::path folder;
    std::optional<std::string> note;  // one line for the log, when there is something to say
};

// Moves `earlier` to `folder` by `choose_move`, with one rename, creating the folders above
// `folder` that are missing; then removes the leftover web cache ("Caches") from the moved
// folder, makes everything in it private to the user (folders 0700, files 0600) and removes the
// two folders above `earlier` ("Application Support" and "Library") where that leaves them empty.
// `before_rename` runs between the first look and the rename (tests widen the window there).
// Never creates `earlier`.
FolderMove move_earlier_folder(const std::filesystem::path& earlier,
                               const std::filesystem::path& folder,
                               const std::function<void()>& before_rename = {});

}  // namespace morvi
