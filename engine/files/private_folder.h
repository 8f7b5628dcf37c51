#pragma once

#include <cstddef>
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

// Whether a file of `size` bytes can be written into the existing `folder` now, as
// `folder_takes_files` tells, and on a file system with less than sixteen times that room left
// (where the free space it reports says too little: files that are removed or cut back free a
// few blocks of a full disk) by writing one: an unnamed file that goes when it is closed. Where
// no such file can be made (a file system without them), the free space it reports decides.
std::error_code folder_takes_a_file_of(const std::filesystem::path& folder, std::size_t size);

}  // namespace morvi
