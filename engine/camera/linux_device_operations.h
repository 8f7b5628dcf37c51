#pragma once

#include <filesystem>
#include <mutex>

#include "camera/device_operations.h"

namespace morvi {

// The system calls on the real /dev and /sys. Changes under /dev are watched with inotify from
// the first `nodesChanged` on, so building this opens nothing.
// The nodes under `devRoot` named video<number>, in number order.
std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& devRoot);

class LinuxDeviceOperations final : public DeviceOperations {
  public:
    explicit LinuxDeviceOperations(std::filesystem::path devRoot = "/dev",
                                   std::filesystem::path sysRoot = "/sys");
    ~LinuxDeviceOperations() override;
    LinuxDeviceOperations(const LinuxDeviceOperations&) = delete;
    LinuxDeviceOperations& operator=(const LinuxDeviceOperations&) = delete;

    int open(const std::filesystem::path& node, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    void* mmap(std::size_t length, int fd, off_t offset) override;
    int munmap(void* start, std::size_t length) override;
    int poll(pollfd* fds, nfds_t count, int timeoutMilliseconds) override;

    std::vector<std::filesystem::path> videoNodes() override;
    std::optional<std::string> usbAttribute(const std::filesystem::path& node,
                                            std::string_view name) override;
    bool nodesChanged() override;

  private:
    const std::filesystem::path devRoot_;
    const std::filesystem::path sysRoot_;

    std::mutex watchLock_;
    int watchFd_ = -1;  // inotify on devRoot_; -1 before the first call or when it failed
    bool watchTried_ = false;
};

}  // namespace morvi
