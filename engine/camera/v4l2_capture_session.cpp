/*
 * Runs one configured V4L2 node. startRunning queues every mapped buffer, turns streaming on and
 * starts a capture thread; stopRunning wakes that thread through an eventfd, joins it and turns
 * streaming off. The thread dequeues every filled buffer, requeues all but the newest, converts
 * the newest to BGRA and puts it in the SampleMailbox that feeds the delegate. A capture error
 * ends the thread and fails the mailbox, and failed_ then makes running() false. streaming_ stays
 * set until the run is wound up by stopRunning or the next start.
 */
#include "camera/v4l2_capture_session.h"

#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "camera/bgra_conversion.h"
#include "camera/device_operations.h"
#include "camera/sample_mailbox.h"

namespace morvi {

namespace {

constexpr const char* kErrorDomain = "posix";

v4l2_buffer emptyBuffer() {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return buffer;
}

}  // namespace

V4l2CaptureSession::V4l2CaptureSession(std::shared_ptr<DeviceOperations> device, int fd,
                                       V4l2Format format, std::vector<Buffer> buffers,
                                       CaptureGraph graph, CaptureDelegate delegate)
    : device_{std::move(device)},
      fd_{fd},
      format_{format},
      buffers_{std::move(buffers)},
      graph_{std::move(graph)},
      delegate_{std::move(delegate)} {}

V4l2CaptureSession::~V4l2CaptureSession() {
    stopRunning();
    for (const Buffer& buffer : buffers_)
        device_->munmap(buffer.start, buffer.length);
    device_->close(fd_);
}

// While running, the driver is not asked, so only a capture that ended with ENODEV reports a loss.
// Once lost, the answer stays true.
bool V4l2CaptureSession::lost() {
    if (lost_.load() || running())
        return lost_.load();
    v4l2_capability capability{};
    if (device_->ioctl(fd_, VIDIOC_QUERYCAP, &capability) != 0 && errno == ENODEV)
        lost_ = true;
    return lost_.load();
}

bool V4l2CaptureSession::running() const {
    return streaming_.load() && !failed_.load();
}

bool V4l2CaptureSession::queueBuffer(std::uint32_t index) {
    v4l2_buffer buffer = emptyBuffer();
    buffer.index = index;
    return device_->ioctl(fd_, VIDIOC_QBUF, &buffer) == 0;
}

void V4l2CaptureSession::startRunning() {
    // A run that a capture error ended is not running, so it passes here and is wound up below.
    if (running())
        return;
    // A run that a runtime error ended is wound up first.
    stopRunning();
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool queued = true;
    // Stops at the first buffer the driver refuses.
    for (std::uint32_t index = 0; queued && index < buffers_.size(); ++index)
        queued = queueBuffer(index);
    // errno comes from whichever of QBUF or STREAMON failed; ENODEV from either marks the camera
    // lost.
    if (queued && device_->ioctl(fd_, VIDIOC_STREAMON, &type) == 0)
        stopFd_ = eventfd(0, EFD_CLOEXEC);
    else if (errno == ENODEV)
        lost_ = true;
    // Also reached when eventfd fails after STREAMON succeeded; the start then leaves the session
    // not streaming.
    if (stopFd_ < 0) {
        // Takes back the buffers queued so far, so that the next start can queue them again.
        device_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
        return;
    }
    // failed_ is cleared before streaming_ is set, so running() cannot report the previous failure
    // as part of the new run.
    failed_ = false;
    streaming_ = true;
    mailbox_ = SampleMailbox::create(delegate_);
    // The thread gets its own copies of the mailbox and eventfd, because stopRunning resets the
    // members.
    thread_ =
        std::thread{[this, mailbox = mailbox_, stopFd = stopFd_] { capture(mailbox, stopFd); }};
}

void V4l2CaptureSession::stopRunning() {
    // Nothing to undo after a start that failed, since streaming_ was never set.
    if (!streaming_.load())
        return;
    const std::uint64_t one = 1;
    // An eventfd write of 1 cannot fail short of overflowing its counter.
    [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
    // Joining before closing the eventfd keeps the thread from polling a closed descriptor.
    thread_.join();
    close(stopFd_);
    stopFd_ = -1;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Also takes every buffer back from the driver.
    device_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
    // Closed only after the join, so no sample can be put into a closed mailbox.
    mailbox_->close();
    mailbox_.reset();
    streaming_ = false;
}

void V4l2CaptureSession::capture(std::shared_ptr<SampleMailbox> mailbox, int stopFd) {
    BgraConverter converter;
    std::optional<CameraError> failure;
    while (!failure) {
        pollfd waits[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // Waits with no timeout on the node and the stop eventfd together; EINTR just polls again.
        if (device_->poll(waits, 2, -1) < 0) {
            if (errno != EINTR)
                failure = CameraError{errno, kErrorDomain};
            continue;
        }
        // A stop request wins over any filled buffers and ends the thread without failing the
        // mailbox.
        if (waits[1].revents != 0)
            return;

        // Everything the driver has filled; all but the newest go straight back.
        std::optional<v4l2_buffer> newest;
        while (!failure) {
            v4l2_buffer buffer = emptyBuffer();
            // The node is non-blocking, so EAGAIN means the drain is done rather than an error.
            if (device_->ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
                if (errno != EAGAIN)
                    failure = CameraError{errno, kErrorDomain};
                break;
            }
            if (buffer.index >= buffers_.size()) {
                failure = CameraError{EIO, kErrorDomain};
                break;
            }
            // Example: buffers 0, 1 and 2 filled. Buffers 0 and 1 each go back to the driver with
            // a drop, and 2 is converted.
            if (newest) {
                mailbox->drop();
                if (!queueBuffer(newest->index))
                    failure = CameraError{errno, kErrorDomain};
            }
            newest = buffer;
        }
        if (!newest && !failure && (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            // The node reports an error but has no buffer to say which: the camera is gone.
            failure = CameraError{ENODEV, kErrorDomain};
        }
        // Also reached with a failure set, which ends the outer loop.
        if (!newest)
            continue;

        const Buffer& mapped = buffers_[newest->index];
        std::optional<BgraFrame> frame;
        if ((newest->flags & V4L2_BUF_FLAG_ERROR) == 0) {
            // bytesused is capped at the mapping length, so conversion never reads past the
            // buffer.
            const std::size_t used = std::min<std::size_t>(newest->bytesused, mapped.length);
            frame = converter.convert(format_.fourcc, format_.width, format_.height,
                                      format_.bytesPerLine,
                                      {static_cast<const std::uint8_t*>(mapped.start), used});
        }
        // The buffer is requeued only after conversion, because conversion reads its mapped
        // memory.
        if (!queueBuffer(newest->index) && !failure)
            failure = CameraError{errno, kErrorDomain};
        // A broken picture still arrived: it goes on as a sample without an image.
        mailbox->put({frame ? std::move(*frame) : BgraFrame{}});
    }
    // ENODEV alone marks the camera lost; other errors only fail the run.
    if (failure && failure->code == ENODEV)
        lost_ = true;
    failed_ = true;
    mailbox->fail(failure);
}

}  // namespace morvi
