#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace morvi {

// What stands at a name, not followed: "nothing", "link to <where it leads>" or "type <the file
// type bits>", so that a test can tell that a name was left exactly as it was.
inline std::string what_stands_at(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return "nothing";
    }
    if (S_ISLNK(info.st_mode)) {
        return "link to " + std::filesystem::read_symlink(path).string();
    }
    return "type " + std::to_string(info.st_mode & S_IFMT);
}

}  // namespace morvi
