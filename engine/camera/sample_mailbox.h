#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "camera/camera_backend.h"

namespace morvi {

// Hands what a capture thread produces to the delegate's queue without ever queueing samples:
// at most one delivery is posted at a time, and it takes the newest sample. A sample replaced
// before the queue took it counts as dropped.
class SampleMailbox : public std::enable_shared_from_this<SampleMailbox> {
  public:
    static std::shared_ptr<SampleMailbox> create(CaptureDelegate delegate);

    // Any thread.
    void put(CaptureSample sample);
    // A sample lost before it reached the mailbox.
    void drop();
    void fail(std::optional<CameraError> error);

    // Nothing reaches the delegate afterwards, not even a delivery already posted. Called on the
    // delegate's queue, so no delivery is running meanwhile.
    void close();

  private:
    explicit SampleMailbox(CaptureDelegate delegate) : delegate_{std::move(delegate)} {}
    // Posts a delivery unless one is pending; the caller holds the lock.
    void postLocked();
    void deliver();

    const CaptureDelegate delegate_;
    std::mutex mutex_;
    std::optional<CaptureSample> newest_;
    std::size_t drops_ = 0;
    std::optional<std::optional<CameraError>> failure_;
    bool posted_ = false;
    bool closed_ = false;
};

}  // namespace morvi
