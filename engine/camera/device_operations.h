#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvi {

// What the V4L2 camera code asks of the system: the device nodes under /dev, their descriptors
// and the USB attributes in sysfs. The product passes the system calls through; tests put a
// simulated camera behind it. Every call may come from any thread.
class DeviceOperations {
  public:
    virtual ~DeviceOperations() = default;

    // These behave like the system calls of the same name: -1 (MAP_FAILED for mmap) with errno
    // set on failure. `ioctl` repeats itself while a signal interrupts it; `mmap` maps shared,
    // for reading and writing.
    virtual int open(const std::filesystem::path& node, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void* mmap(std::size_t length, int fd, off_t offset) = 0;
    virtual int munmap(void* start, std::size_t length) = 0;
    virtual int poll(pollfd* fds, nfds_t count, int timeoutMilliseconds) = 0;

    // The nodes named video<number>, in number order.
    virtual std::vector<std::filesystem::path> videoNodes() = 0;
    // An attribute of the USB device behind a node ("idVendor", "idProduct", "serial",
    // "removable"), without surrounding white space; none when the node is no USB camera or
    // the device lacks it.
    virtual std::optional<std::string> usbAttribute(const std::filesystem::path& node,
                                                    std::string_view name) = 0;
    // True when video nodes may have appeared, vanished or changed their permissions since the
    // last call: always the first time, and every time when changes cannot be watched.
    virtual bool nodesChanged() = 0;
};

}  // namespace morvi
