#include "files/written_name.h"

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <utility>

namespace morvi {

namespace {

// What a writer of a file tells about: its problems, whatever they are, are one topic.
constexpr std::string_view kProblem = "problem";

}  // namespace

bool first_told(const std::filesystem::path& file, std::string_view topic) {
    // The engine and the shell may each hold a copy of this library, and so of the names told;
    // each file has one writer, on one side. Never destroyed: threads that still write while the
    // process exits may ask.
    struct Told {
        std::mutex guard;
        std::set<std::pair<std::filesystem::path, std::string>> topics;
    };
    static Told* const told = new Told;
    const std::lock_guard lock{told->guard};
    return told->topics.emplace(file, std::string(topic)).second;
}

std::optional<std::string> refusal_at(const std::filesystem::path& file) {
    struct stat info {};
    if (lstat(file.c_str(), &info) != 0)
        return std::nullopt;  // nothing there (or out of reach): the write itself tells
    return refusal_for_type(info.st_mode);
}

std::optional<std::string> refusal_for_type(unsigned mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISLNK(mode))
        return "a symbolic link stands at its name";
    if (S_ISDIR(mode))
        return "a folder stands at its name";
    if (S_ISFIFO(mode))
        return "a FIFO stands at its name";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device stands at its name";
    return "something other than a regular file stands at its name";
}

WriteProblem refused_write(const std::filesystem::path& file, std::string reason) {
    return {std::move(reason), true, !first_told(file, kProblem)};
}

WriteProblem failed_write(const std::filesystem::path& file, std::string message) {
    return {std::move(message), false, !first_told(file, kProblem)};
}

}  // namespace morvi
