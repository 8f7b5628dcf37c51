/*
 * Passes the DeviceOperations calls straight to the system, except that ioctl retries while a
 * signal interrupts it. Video nodes come from scanning devRoot_, USB attributes from small text
 * files under sysRoot_. Changes are noticed through a nonblocking inotify descriptor created on
 * the first nodesChanged call and drained on each later one. watchLock_ guards only that watch;
 * every other call keeps no state.
 */
#include "camera/linux_device_operations.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

namespace morvi {

namespace {

// Accepts "video" followed by decimal digits only: "video0" gives 0, "video12" gives 12. "video",
// "video1a", "video-1" and a number too large for unsigned give nothing.
std::optional<unsigned> nodeNumber(std::string_view name) {
    constexpr std::string_view prefix = "video";
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return std::nullopt;
    unsigned number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return number;
}

// Strips spaces, tabs, CR and LF at both ends: "  046d\n" gives "046d". Text of white space only
// gives an empty string.
std::string trimmed(const std::string& text) {
    constexpr const char* space = " \t\r\n";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& devRoot) {
    std::vector<std::pair<unsigned, std::filesystem::path>> found;
    std::error_code error;
    // When devRoot cannot be opened, the error_code form yields the end iterator, so the result is
    // simply empty.
    for (const auto& entry : std::filesystem::directory_iterator{devRoot, error}) {
        if (const auto number = nodeNumber(entry.path().filename().string()))
            found.emplace_back(*number, entry.path());
    }
    // Sorting the (number, path) pairs gives numeric order, video2 before video10, which sorting
    // the names as text would not. Equal numbers ("video1", "video01") fall back to path order.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

LinuxDeviceOperations::LinuxDeviceOperations(std::filesystem::path devRoot,
                                             std::filesystem::path sysRoot)
    : devRoot_{std::move(devRoot)}, sysRoot_{std::move(sysRoot)} {}

LinuxDeviceOperations::~LinuxDeviceOperations() {
    if (watchFd_ >= 0)
        ::close(watchFd_);
}

int LinuxDeviceOperations::open(const std::filesystem::path& node, int flags) {
    return ::open(node.c_str(), flags);
}

int LinuxDeviceOperations::close(int fd) {
    return ::close(fd);
}

int LinuxDeviceOperations::ioctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    // Only EINTR repeats the call. Any other failure returns -1 with errno from the last attempt.
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

void* LinuxDeviceOperations::mmap(std::size_t length, int fd, off_t offset) {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
}

int LinuxDeviceOperations::munmap(void* start, std::size_t length) {
    return ::munmap(start, length);
}

int LinuxDeviceOperations::poll(pollfd* fds, nfds_t count, int timeoutMilliseconds) {
    return ::poll(fds, count, timeoutMilliseconds);
}

std::vector<std::filesystem::path> LinuxDeviceOperations::videoNodes() {
    return morvi::videoNodes(devRoot_);
}

// The kernel resolves "device/.." after following the device symlink, so the file is read from the
// parent of the interface's real directory, not from the video4linux entry.
std::optional<std::string> LinuxDeviceOperations::usbAttribute(const std::filesystem::path& node,
                                                               std::string_view name) {
    // The node's device is the USB interface; its parent is the USB device.
    std::ifstream file{sysRoot_ / "class" / "video4linux" / node.filename() / "device" / ".." /
                       std::string{name}};
    // A node with no such file, such as one that is not behind a USB device, gives nothing.
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    std::string value = trimmed(text.str());
    // An attribute that is empty or only white space counts as absent.
    if (value.empty())
        return std::nullopt;
    return value;
}

bool LinuxDeviceOperations::nodesChanged() {
    std::lock_guard lock{watchLock_};
    // The first call reports a change whether or not the watch could be set up, so the caller
    // always scans once.
    if (!watchTried_) {
        watchTried_ = true;
        watchFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Permissions count too: the desktop grants access to a new node just after creating it.
        if (watchFd_ >= 0 && inotify_add_watch(watchFd_, devRoot_.c_str(),
                                               IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM |
                                                   IN_MOVED_TO) < 0) {
            ::close(watchFd_);
            watchFd_ = -1;
        }
        return true;
    }
    // Without a working watch no change can be ruled out, so every call reports one.
    if (watchFd_ < 0)
        return true;
    bool changed = false;
    // Aligned so the event headers cast out of the buffer are read at a proper alignment.
    alignas(inotify_event) char buffer[4096];
    // Reads until the nonblocking descriptor has nothing left (-1) or returns 0. Draining
    // everything means the next call sees only newer events.
    for (;;) {
        const ssize_t length = read(watchFd_, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The kernel could not keep up: anything may have changed.
            if ((event->mask & IN_Q_OVERFLOW) != 0 ||
                (event->len > 0 && nodeNumber(event->name).has_value()))
                changed = true;
            // Each record is a fixed header followed by `len` bytes of padded name.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

}  // namespace morvi
