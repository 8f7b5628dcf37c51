#include "diagnostics/log_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/private_folder.h"

namespace morvi::diagnostics {
namespace {

std::string system_message(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

bool log_has_capacity(const std::filesystem::path& file) {
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(file, failure);
    return failure || size < kLogCapacityBytes;
}

std::optional<std::string> append_to_file(const std::filesystem::path& file,
                                          std::string_view text) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return system_message(errno);
    }
    std::optional<std::string> failure;
    ssize_t written = 0;
    do {
        written = ::write(descriptor, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        failure = system_message(errno);
    } else if (static_cast<std::size_t>(written) != text.size()) {
        failure = system_message(ENOSPC);
    }
    ::close(descriptor);
    return failure;
}

std::optional<std::string> create_folder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return "no folder takes diagnostics files in this run";
    }
    if (const std::error_code failure = make_private_folder(folder)) {
        return failure.message();
    }
    return std::nullopt;
}

}  // namespace morvi::diagnostics
