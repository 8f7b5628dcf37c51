#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "camera/device_operations.h"
#include "support/simulated_app/scene.h"
#include "support/simulated_camera/simulated_camera.h"

namespace morvi::test {

// One simulated camera whose scene a test sets while the application runs: before each poll of
// the capture thread the scene named in the control file is filmed (a text the file does not hold
// a scene name in leaves the scene as it was), and when the first picture of a new scene is
// dequeued, a line "<scene> <CLOCK_MONOTONIC nanoseconds>" is added to the delivery log, so the
// test can time what follows against the moment the engine got the picture. Without a control
// file the camera films grey. Every other call goes to the simulated cameras unchanged. Any thread.
class SceneDirector final : public DeviceOperations {
  public:
    SceneDirector(std::shared_ptr<SimulatedCameras> cameras, int camera,
                  std::filesystem::path controlFile, std::filesystem::path deliveryLog);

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
    void followControlFile();
    void noteDelivery(const timeval& stamp);

    std::shared_ptr<SimulatedCameras> cameras_;
    const int camera_;
    const std::filesystem::path controlFile_;
    const std::filesystem::path deliveryLog_;

    std::mutex lock_;
    Scene filming_ = Scene::empty;
    std::map<Scene, BgraFrame> pictures_;  // made once per scene
    // The scene filmed since when, until its first picture is dequeued.
    std::optional<std::chrono::steady_clock::time_point> awaitingSince_;
};

}  // namespace morvi::test
