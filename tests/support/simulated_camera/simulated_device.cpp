/*
 * Plays the driver's side of one simulated node, plus the per-camera cache of encoded pictures.
 * Device::control implements the V4L2 ioctls this simulation handles, from capability and format
 * negotiation through buffer requests, queueing and streaming. Device::advance is the clock: each
 * ioctl and each poll check calls it, and it moves queued buffers to the done list at the chosen
 * frame rate. Buffers follow the states withUser, queued and done; one descriptor, the owner,
 * holds them, and release() or STREAMOFF hands them all back.
 */
#include "support/simulated_camera/simulated_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "support/simulated_camera/simulated_frames.h"

namespace morvi::test {

namespace {

constexpr std::size_t kMaximumBuffers = 8;
// Buffers sit at page-aligned offsets of the node, as the driver lays them out.
constexpr std::uint32_t kPage = 4096;

// The field is zero-filled and the text cut to size - 1 bytes, so the result is always
// NUL-terminated.
void copyText(__u8* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Distance is the sum of the width and height differences, and the first mode wins ties. For a
// YUYV request of 800 x 600 against 1280 x 720 and 640 x 480, the distances are 600 and 280, so
// 640 x 480 is chosen. The result is null when no mode has the fourcc.
const SimulatedMode* nearestMode(const std::vector<SimulatedMode>& modes, std::uint32_t fourcc,
                                 int width, int height) {
    const SimulatedMode* best = nullptr;
    int bestDistance = 0;
    for (const SimulatedMode& mode : modes) {
        if (mode.fourcc != fourcc)
            continue;
        const int distance = std::abs(mode.width - width) + std::abs(mode.height - height);
        if (!best || distance < bestDistance) {
            best = &mode;
            bestDistance = distance;
        }
    }
    return best;
}

// Room for a picture: two bytes a pixel, also for a compressed one.
std::uint32_t imageSize(const SimulatedMode& mode) {
    // A 1280 x 720 mode gets 1,843,200 bytes; a JPEG larger than that is cut to fit in advance().
    return static_cast<std::uint32_t>(2 * mode.width * mode.height);
}

}  // namespace

const std::vector<std::uint8_t>& SimulatedCameras::Camera::encodedPicture(std::uint32_t fourcc,
                                                                          int width, int height) {
    const auto key = std::tuple{fourcc, width, height};
    auto found = encoded.find(key);
    // Each format and size is encoded once per filmed picture; film() empties the cache when the
    // picture changes.
    if (found == encoded.end()) {
        auto bytes = fourcc == V4L2_PIX_FMT_MJPEG ? jpegPicture(picture, width, height)
                                                  : yuyvPicture(picture, width, height);
        found = encoded.emplace(key, std::move(bytes)).first;
    }
    return found->second;
}

std::chrono::nanoseconds SimulatedCameras::Device::interval() const {
    // At 30 frames a second this is 33,333,333 ns; clamping the rate to at least 1 avoids a
    // division by zero.
    return std::chrono::nanoseconds{1'000'000'000 / std::max(framesPerSecond, 1)};
}

std::uint32_t SimulatedCameras::Device::bytesPerLine(const SimulatedMode& shown) const {
    // Only YUYV reports a row length, and only when the profile does not ask for 0 the way some
    // drivers do.
    if (shown.fourcc != V4L2_PIX_FMT_YUYV || camera->profile.bytesPerLineZero)
        return 0;
    return static_cast<std::uint32_t>(2 * shown.width);
}

void SimulatedCameras::Device::release(int fd) {
    // A descriptor that does not own the buffers changes nothing, so closing a second descriptor
    // on the node leaves streaming running.
    if (fd != owner)
        return;
    streaming = false;
    slots.clear();
    queued.clear();
    done.clear();
    owner = -1;
}

void SimulatedCameras::Device::advance(SteadyTime now) {
    if (!streaming)
        return;
    // After a stall of more than a second the backlog is dropped instead of replayed, so a long
    // pause yields at most one picture.
    if (now - nextPicture > std::chrono::seconds{1})
        nextPicture = now;
    // One picture is due per interval. Without a queued buffer it is lost but still uses up its
    // time, so the sequence numbers skip nothing and a late reader sees no burst.
    while (nextPicture <= now) {
        nextPicture += interval();
        if (queued.empty())
            continue;
        Slot& slot = slots[queued.front()];
        queued.pop_front();
        const auto& picture = camera->encodedPicture(mode->fourcc, mode->width, mode->height);
        const std::size_t size = std::min(picture.size(), slot.memory.size());
        std::copy_n(picture.begin(), size, slot.memory.begin());
        slot.bytesUsed = static_cast<std::uint32_t>(size);
        slot.flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        // An error flag takes precedence: a picture is either flagged or cut short, and each
        // picture uses up only one of the two counts.
        if (camera->flagNext > 0) {
            --camera->flagNext;
            slot.flags |= V4L2_BUF_FLAG_ERROR;
        } else if (camera->corruptNext > 0) {
            --camera->corruptNext;
            slot.bytesUsed = std::min<std::uint32_t>(slot.bytesUsed, 64);
        }
        slot.sequence = sequence++;
        // The timestamp comes from the steady clock, which matches the monotonic timestamp flag
        // set above.
        const auto since = now.time_since_epoch();
        slot.stamp.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
        slot.stamp.tv_usec =
            std::chrono::duration_cast<std::chrono::microseconds>(since).count() % 1'000'000;
        slot.state = Slot::State::done;
        // The slot's index is recovered from its address within slots.
        done.push_back(static_cast<std::size_t>(&slot - slots.data()));
    }
}

int SimulatedCameras::Device::control(int fd, unsigned long request, void* argument) {
    const std::vector<SimulatedMode>& modes = camera->profile.modes;
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* capability = static_cast<v4l2_capability*>(argument);
            *capability = {};
            copyText(capability->driver, sizeof capability->driver, "uvcvideo");
            copyText(capability->card, sizeof capability->card, camera->profile.card);
            copyText(capability->bus_info, sizeof capability->bus_info, busInfo);
            capability->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            capability->capabilities = capability->device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto* description = static_cast<v4l2_fmtdesc*>(argument);
            // Formats are listed once each, in the order of their first mode; for usb2 that makes
            // index 0 YUYV and index 1 MJPEG.
            std::vector<std::uint32_t> formats;
            for (const SimulatedMode& mode : modes) {
                if (std::find(formats.begin(), formats.end(), mode.fourcc) == formats.end())
                    formats.push_back(mode.fourcc);
            }
            if (description->type != V4L2_BUF_TYPE_VIDEO_CAPTURE ||
                description->index >= formats.size())
                return EINVAL;
            description->pixelformat = formats[description->index];
            return 0;
        }
        case VIDIOC_TRY_FMT:
        case VIDIOC_S_FMT: {
            auto* format = static_cast<v4l2_format*>(argument);
            if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || modes.empty())
                return EINVAL;
            auto& pixels = format->fmt.pix;
            // An unknown format becomes the first one, as drivers do.
            const SimulatedMode* chosen =
                nearestMode(modes, pixels.pixelformat, static_cast<int>(pixels.width),
                            static_cast<int>(pixels.height));
            // An unknown pixel format falls back to the nearest mode of the first mode's format.
            if (!chosen)
                chosen = nearestMode(modes, modes.front().fourcc, static_cast<int>(pixels.width),
                                     static_cast<int>(pixels.height));
            // TRY_FMT only reports the adjustment; S_FMT also applies it and resets the rate to
            // that mode's fastest. It is refused while buffers exist, because their size depends
            // on the mode.
            if (request == VIDIOC_S_FMT) {
                if (!slots.empty())
                    return EBUSY;
                mode = chosen;
                framesPerSecond = chosen->framesPerSecond.front();
            }
            pixels.pixelformat = chosen->fourcc;
            pixels.width = static_cast<__u32>(chosen->width);
            pixels.height = static_cast<__u32>(chosen->height);
            pixels.field = V4L2_FIELD_NONE;
            pixels.bytesperline = bytesPerLine(*chosen);
            pixels.sizeimage = imageSize(*chosen);
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* entry = static_cast<v4l2_frmivalenum*>(argument);
            for (const SimulatedMode& candidate : modes) {
                if (candidate.fourcc != entry->pixel_format ||
                    candidate.width != static_cast<int>(entry->width) ||
                    candidate.height != static_cast<int>(entry->height))
                    continue;
                // The index counts rates within the matching mode, fastest first, and the end of
                // the list returns EINVAL as the enumeration's stop.
                if (entry->index >= candidate.framesPerSecond.size())
                    return EINVAL;
                entry->type = V4L2_FRMIVAL_TYPE_DISCRETE;
                entry->discrete = {1, static_cast<__u32>(candidate.framesPerSecond[entry->index])};
                return 0;
            }
            return EINVAL;
        }
        case VIDIOC_S_PARM:
        case VIDIOC_G_PARM: {
            auto* parameters = static_cast<v4l2_streamparm*>(argument);
            if (parameters->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
                return EINVAL;
            auto& capture = parameters->parm.capture;
            // Rates change only while not streaming; otherwise S_PARM just reports the current
            // rate, as G_PARM does.
            if (request == VIDIOC_S_PARM && !streaming) {
                const v4l2_fract asked = capture.timeperframe;
                // A zero numerator counts as 1000 frames a second, which picks the fastest rate.
                const double wanted =
                    asked.numerator == 0 ? 1000 : double(asked.denominator) / asked.numerator;
                // The nearest rate the mode offers.
                for (const int rate : mode->framesPerSecond) {
                    // Starting from the current rate, only a strictly closer rate replaces it.
                    // With the rates {30, 15} at 30 and 1/20 asked, 15 is 5 away against 10, so 15
                    // is chosen.
                    if (std::abs(rate - wanted) < std::abs(framesPerSecond - wanted))
                        framesPerSecond = rate;
                }
            }
            capture = {};
            capture.capability = V4L2_CAP_TIMEPERFRAME;
            capture.timeperframe = {1, static_cast<__u32>(framesPerSecond)};
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* request = static_cast<v4l2_requestbuffers*>(argument);
            if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP)
                return EINVAL;
            // Another descriptor's buffers block the request, so two readers cannot share one
            // node's buffers.
            if (streaming || (owner != -1 && owner != fd))
                return EBUSY;
            // Any previous buffers are freed first, so a count of 0 releases them and leaves the
            // node without an owner.
            release(owner);
            // Requests above eight buffers are cut to eight, and the granted count is written back
            // as the driver would.
            const std::size_t count = std::min<std::size_t>(request->count, kMaximumBuffers);
            for (std::size_t i = 0; i < count; ++i)
                slots.push_back({std::vector<std::uint8_t>(imageSize(*mode))});
            if (count > 0)
                owner = fd;
            request->count = static_cast<__u32>(count);
            return 0;
        }
        case VIDIOC_QUERYBUF:
        case VIDIOC_QBUF:
        case VIDIOC_DQBUF: {
            auto* buffer = static_cast<v4l2_buffer*>(argument);
            if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP)
                return EINVAL;
            // DQBUF picks the oldest finished buffer itself, whatever index the caller passed, and
            // returns EAGAIN when none is ready, as a nonblocking node does.
            if (request == VIDIOC_DQBUF) {
                if (!streaming)
                    return EINVAL;
                if (done.empty())
                    return EAGAIN;
                buffer->index = static_cast<__u32>(done.front());
                done.pop_front();
                slots[buffer->index].state = Slot::State::withUser;
            } else if (buffer->index >= slots.size()) {
                return EINVAL;
            }
            Slot& slot = slots[buffer->index];
            if (request == VIDIOC_QBUF) {
                // Only a buffer the user holds may be queued; queueing it twice returns EINVAL.
                if (slot.state != Slot::State::withUser)
                    return EINVAL;
                slot.state = Slot::State::queued;
                queued.push_back(buffer->index);
            }
            buffer->length = static_cast<__u32>(slot.memory.size());
            // This offset is the one mmap divides by the page size to find the slot.
            buffer->m.offset = buffer->index * kPage;
            buffer->bytesused = request == VIDIOC_DQBUF ? slot.bytesUsed : 0;
            buffer->flags = request == VIDIOC_DQBUF ? slot.flags : 0;
            buffer->sequence = slot.sequence;
            buffer->timestamp = slot.stamp;
            buffer->field = V4L2_FIELD_NONE;
            return 0;
        }
        case VIDIOC_STREAMON:
            if (slots.empty() || owner != fd)
                return EINVAL;
            if (!streaming) {
                streaming = true;
                // The first picture is due one interval after streaming starts, not at once.
                nextPicture = std::chrono::steady_clock::now() + interval();
            }
            return 0;
        case VIDIOC_STREAMOFF:
            if (owner != fd)
                return EINVAL;
            // Stopping hands every buffer back to the user without freeing it, so the buffers can
            // be queued again before the next STREAMON.
            streaming = false;
            queued.clear();
            done.clear();
            for (Slot& slot : slots)
                slot.state = Slot::State::withUser;
            return 0;
        default:
            return ENOTTY;
    }
}

}  // namespace morvi::test
