#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvi {

// Where earlier versions of Morvi kept their files: "<home>/Library/Application Support/Morvi".
std::filesystem::path earlier_support_folder(const std::filesystem::path& home);

// The application's folder for this run once an earlier version's folder has been dealt with.
struct FolderMove {
    std::filesystem::path folder;
    std::optional<std::string> note;  // one line for the log, when there is something to say
};

// When `folder` does not exist yet and `earlier` is a real folder (not a symbolic link), moves
// `earlier` there with one rename, creating the folders above `folder` that are missing, and then
// removes the two folders above `earlier` ("Application Support" and "Library") where that leaves
// them empty. When the rename fails (`folder` on another file system, a home that cannot be
// written), `earlier` stays the folder for this run, as it was. Otherwise `folder` it is.
FolderMove move_earlier_folder(const std::filesystem::path& earlier,
                               const std::filesystem::path& folder);

}  // namespace morvi
