#pragma once

#include <filesystem>
#include <system_error>

namespace morvi {

// Creates `folder` and its missing parents, each new one readable and writable by this user
// only (0700) whatever the umask. When `folder` already exists as a real folder of this user
// with wider permissions (an earlier run under umask 000 may have made it), it is narrowed to
// 0700 too; folders it merely passes through are left as they are. A symbolic link to a folder
// is accepted as it is. Returns the first error, or no error.
std::error_code make_private_folder(const std::filesystem::path& folder);

// Creates `folder` and its missing parents like `make_private_folder`, but leaves every folder
// that exists already as it is: for folders that are not the application's own.
std::error_code make_folder_path(const std::filesystem::path& folder);

// Whether new files can be written into the existing `folder` now: no error when this user may
// write there and its file system has room; otherwise why not (a read-only file system, no
// permission, a full disk).
std::error_code folder_takes_files(const std::filesystem::path& folder);

}  // namespace morvi
