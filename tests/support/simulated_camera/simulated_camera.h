#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/bgra_frame.h"
#include "camera/device_operations.h"

namespace morvi::test {

// One picture format at one size, with the frame rates the camera offers there.
struct SimulatedMode {
    std::uint32_t fourcc = V4L2_PIX_FMT_YUYV;
    int width = 0;
    int height = 0;
    std::vector<int> framesPerSecond;  // fastest first
};

struct SimulatedCameraProfile {
    std::string card = "USB2.0 HD UVC WebCam";
    std::string vendor = "0bda";
    std::string product = "58f4";
    std::string serial;  // none, as with many cheap webcams
    std::vector<SimulatedMode> modes;
    // Some drivers leave the row length of YUYV at 0.
    bool bytesPerLineZero = false;

    // A typical USB 2 webcam: uncompressed 1280 x 720 only at 10 frames a second (the bus is
    // too slow for more), Motion-JPEG at 30; both at 30 at 640 x 480.
    static SimulatedCameraProfile usb2();
};

// UVC cameras as the V4L2 code sees them through its device operations, for tests and
// test builds of the application: /dev/video nodes that come and go with plugging, their USB
// attributes, formats and frame intervals, memory-mapped buffers filled at the chosen frame rate
// with the picture the camera films, and the faults of real cameras. Every descriptor it hands
// out is a real one (an eventfd that wakes a waiting poll), so a leak shows in /proc/self/fd.
// Other descriptors passed to `poll` are polled for real. Any thread.
class SimulatedCameras final : public DeviceOperations {
  public:
    SimulatedCameras();
    ~SimulatedCameras() override;
    SimulatedCameras(const SimulatedCameras&) = delete;
    SimulatedCameras& operator=(const SimulatedCameras&) = delete;

    // Plugs a camera into a USB port; its node is the lowest free /dev/video number. Returns the
    // camera's number for the calls below.
    int plug(SimulatedCameraProfile profile, int port);
    // The node vanishes and every call on a descriptor opened for it fails with ENODEV, also
    // after the camera is plugged in again.
    void unplug(int camera);
    void replug(int camera, int port);

    // What the camera films from now on; mid grey until set.
    void film(int camera, BgraFrame picture);
    // The driver flags the next pictures as broken (V4L2_BUF_FLAG_ERROR).
    void flagNextPictures(int camera, int count);
    // The next pictures arrive cut short, so that they do not decode.
    void corruptNextPictures(int camera, int count);

    // What the camera was set to: none while it is not streaming.
    struct Streaming {
        std::uint32_t fourcc = 0;
        int width = 0;
        int height = 0;
        int framesPerSecond = 0;
    };
    std::optional<Streaming> streaming(int camera) const;
    std::string node(int camera) const;
    // Opens since construction, and descriptors open now.
    int opens() const;
    int openDescriptors() const;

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

    struct Device;
    struct Camera;

  private:
    // The caller holds lock_.
    std::shared_ptr<Device> attach(int camera, int port);
    Device* deviceAt(const std::filesystem::path& node);
    int descriptorReadiness(int fd, int& waitMilliseconds);

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Camera>> cameras_;
    std::map<int, std::shared_ptr<Device>> descriptors_;  // by descriptor
    int opens_ = 0;
    int changes_ = 1;
    int changesSeen_ = 0;
};

}  // namespace morvi::test
