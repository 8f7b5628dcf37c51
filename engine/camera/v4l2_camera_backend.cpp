/*
 * Turns V4L2 video nodes into cameras and configures one for capture through the DeviceOperations
 * layer. Discovery is cached under lock_ and redone by discoveryLocked only when the layer reports
 * node changes; devices, flags and authorization all read that cache. configure looks up the node
 * path under the lock, then works without it in a fixed order: open, capabilities, format choice,
 * setting the format, frame interval, buffer mapping. Each failure closes the node and returns a
 * result without a session. On success the open descriptor and mapped buffers pass to a
 * V4l2CaptureSession.
 */
#include "camera/v4l2_camera_backend.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <optional>

#include "camera/bgra_conversion.h"
#include "camera/v4l2_capture_session.h"
#include "camera/v4l2_format_choice.h"

namespace morvi {

namespace {

constexpr const char* kErrorDomain = "posix";
// The count asked for; the driver answers with the count it grants, and that count is mapped.
constexpr std::uint32_t kBufferCount = 4;

// Requests and maps the capture buffers; nothing when the driver offers none.
std::optional<std::vector<V4l2CaptureSession::Buffer>> mapBuffers(DeviceOperations& device,
                                                                  int fd) {
    // The driver may lower or raise the count; zero means it offers no memory-mapped buffers.
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (device.ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return std::nullopt;
    std::vector<V4l2CaptureSession::Buffer> buffers;
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        // Starting at MAP_FAILED sends a failed QUERYBUF down the same unmapping path as a failed
        // mmap.
        void* start = MAP_FAILED;
        if (device.ioctl(fd, VIDIOC_QUERYBUF, &buffer) == 0)
            start = device.mmap(buffer.length, fd, buffer.m.offset);
        // Unmaps the buffers mapped so far, so a failure leaves no partial mapping behind.
        if (start == MAP_FAILED) {
            for (const auto& mapped : buffers)
                device.munmap(mapped.start, mapped.length);
            return std::nullopt;
        }
        buffers.push_back({start, buffer.length});
    }
    return buffers;
}

// Asks for the frame interval; a driver that cannot set it keeps its own.
void setInterval(DeviceOperations& device, int fd, v4l2_fract interval) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parameters.parm.capture.timeperframe = interval;
    // The result is ignored; capture proceeds at whatever interval the driver keeps.
    device.ioctl(fd, VIDIOC_S_PARM, &parameters);
}

// Some drivers leave the row length at 0 (or too short); YUYV rows are two bytes a pixel.
int strideOf(const v4l2_pix_format& format) {
    const int width = static_cast<int>(format.width);
    const int given = static_cast<int>(format.bytesperline);
    if (format.pixelformat == V4L2_PIX_FMT_YUYV && given < 2 * width)
        return 2 * width;
    return given;
}

// Carries the errno in the posix domain, with no preset and no session.
CaptureConfiguration inputNotCreated(int error) {
    CaptureConfiguration configuration;
    configuration.result = CaptureConfiguration::Result::InputNotCreated;
    configuration.inputError = {error, kErrorDomain};
    return configuration;
}

}  // namespace

V4l2CameraBackend::V4l2CameraBackend(std::shared_ptr<DeviceOperations> device)
    : device_{std::move(device)} {}

// Reopens every node only when the device layer reports a change; otherwise the cached discovery
// is returned.
const V4l2Discovery& V4l2CameraBackend::discoveryLocked() {
    if (device_->nodesChanged())
        discovery_ = discoverV4l2Cameras(*device_);
    return discovery_;
}

std::vector<CameraDevice> V4l2CameraBackend::devices() {
    std::lock_guard lock{lock_};
    std::vector<CameraDevice> devices;
    for (const V4l2Camera& camera : discoveryLocked().cameras)
        devices.push_back(camera.device);
    return devices;
}

// Connected when findCamera matches by any of its ids; suspended is always false.
CameraFlags V4l2CameraBackend::flags(const std::string& uniqueID) {
    std::lock_guard lock{lock_};
    return {findCamera(discoveryLocked().cameras, uniqueID) != nullptr, false};
}

// Example: one node refused with EACCES and no usable camera gives Denied; the same refused node
// beside a usable camera gives Authorized.
CameraAuthorization V4l2CameraBackend::authorization() {
    std::lock_guard lock{lock_};
    const V4l2Discovery& discovery = discoveryLocked();
    return discovery.cameras.empty() && discovery.refused ? CameraAuthorization::Denied
                                                          : CameraAuthorization::Authorized;
}

// Runs the answer on the caller's thread; authorization() releases lock_ before the answer is
// called.
void V4l2CameraBackend::requestAccess(std::function<void(bool granted)> answer) {
    answer(authorization() == CameraAuthorization::Authorized);
}

CaptureConfiguration V4l2CameraBackend::configure(const CameraDevice& camera, bool detail,
                                                  CaptureDelegate delegate) {
    using Result = CaptureConfiguration::Result;
    std::optional<std::filesystem::path> path;
    {
        std::lock_guard lock{lock_};
        // findCamera also accepts a former or port-independent id, so a camera saved under an
        // older id can still be configured.
        if (const V4l2Camera* found = findCamera(discoveryLocked().cameras, camera.uniqueID))
            path = found->path;
    }
    if (!path)
        return inputNotCreated(ENODEV);
    DeviceOperations& device = *device_;
    const int fd = device.open(*path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // errno is read right after the failed open, before any other call can change it.
    if (fd < 0)
        return inputNotCreated(errno);
    // Closes the node, since no session will own it; only NoVideoConnection passes a preset.
    const auto fail = [&](Result result, std::string preset = {}) {
        device.close(fd);
        CaptureConfiguration configuration;
        configuration.result = result;
        configuration.preset = std::move(preset);
        return configuration;
    };

    unsigned capabilities = 0;
    std::string card;
    std::string busInfo;
    // Discovery needs only video capture; configuration also needs streaming for the mmap buffers
    // used below.
    if (!queryCapabilities(device, fd, capabilities, card, busInfo) ||
        (capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0 || (capabilities & V4L2_CAP_STREAMING) == 0)
        return fail(Result::InputRefused);

    const std::vector<std::uint32_t> offered = offeredFormats(device, fd);
    const auto choice = chooseCaptureFormat(device, fd, offered, detail);
    if (!choice)
        return fail(Result::OutputRefused);
    v4l2_format format = choice->format;
    // The driver may adjust the request; format then holds what it actually set.
    if (device.ioctl(fd, VIDIOC_S_FMT, &format) != 0) {
        // Typically EBUSY: another program is capturing from the camera.
        const int error = errno;
        device.close(fd);
        return inputNotCreated(error);
    }
    const v4l2_pix_format& pixels = format.fmt.pix;
    // Checked after S_FMT because the driver may have set a pixel format other than the one asked
    // for.
    if (!BgraConverter::supports(pixels.pixelformat))
        return fail(Result::OutputRefused);
    std::optional<v4l2_fract> interval = choice->interval;
    // When the choice carries no interval, one is picked from the intervals the driver lists for
    // the size it actually set.
    if (!interval) {
        const int width = static_cast<int>(pixels.width);
        const int height = static_cast<int>(pixels.height);
        if (const auto pick =
                pickFormat({{pixels.pixelformat,
                             frameIntervals(device, fd, pixels.pixelformat, width, height)}}))
            interval = pick->interval;
    }
    if (interval)
        setInterval(device, fd, *interval);

    std::string preset{presetIdentifier(choice->preset)};
    auto buffers = mapBuffers(device, fd);
    if (!buffers)
        return fail(Result::NoVideoConnection, std::move(preset));

    const V4l2Format chosen{pixels.pixelformat, static_cast<int>(pixels.width),
                            static_cast<int>(pixels.height), strideOf(pixels)};
    CaptureConfiguration configuration;
    configuration.result = Result::Configured;
    configuration.preset = std::move(preset);
    // The session takes ownership of the descriptor and mappings and unmaps and closes them
    // itself. Its graph lists every offered format, not just the chosen one.
    configuration.session =
        std::make_unique<V4l2CaptureSession>(device_, fd, chosen, std::move(*buffers),
                                             CaptureGraph{1, 1, 1, offered}, std::move(delegate));
    return configuration;
}

}  // namespace morvi
