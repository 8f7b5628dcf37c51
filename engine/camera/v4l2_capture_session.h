#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "camera/camera_backend.h"

namespace morvi {

class DeviceOperations;
class SampleMailbox;

// The picture format a V4L2 camera was set to.
struct V4l2Format {
    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

// A configured V4L2 camera with its memory-mapped buffers. While running, a thread of its own
// takes every filled buffer, converts only the newest to BGRA and gives the others straight back
// to the driver, so a slow reader drops pictures instead of queueing them. A buffer the driver
// flags as broken, or one that does not convert, is delivered as a sample without an image.
class V4l2CaptureSession final : public CaptureSession {
  public:
    struct Buffer {
        void* start;
        std::size_t length;
    };

    // Takes over the open node and its mapped buffers.
    V4l2CaptureSession(std::shared_ptr<DeviceOperations> device, int fd, V4l2Format format,
                       std::vector<Buffer> buffers, CaptureGraph graph, CaptureDelegate delegate);
    ~V4l2CaptureSession() override;
    V4l2CaptureSession(const V4l2CaptureSession&) = delete;
    V4l2CaptureSession& operator=(const V4l2CaptureSession&) = delete;

    CaptureGraph graph() const override { return graph_; }
    ConnectionFlags connection() const override { return {true, running()}; }
    void startRunning() override;
    void stopRunning() override;
    bool running() const override;
    // Known from a capture that ended with ENODEV, else asked of the driver.
    bool lost() override;

  private:
    void capture(std::shared_ptr<SampleMailbox> mailbox, int stopFd);
    bool queueBuffer(std::uint32_t index);

    const std::shared_ptr<DeviceOperations> device_;
    const int fd_;
    const V4l2Format format_;
    const std::vector<Buffer> buffers_;
    const CaptureGraph graph_;
    const CaptureDelegate delegate_;

    std::shared_ptr<SampleMailbox> mailbox_;
    int stopFd_ = -1;
    std::thread thread_;
    std::atomic<bool> streaming_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> lost_{false};
};

}  // namespace morvi
