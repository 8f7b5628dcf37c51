#include "camera/v4l2_camera_backend.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "camera/bgra_conversion.h"
#include "camera/v4l2_capture_session.h"
#include "camera/v4l2_discovery.h"

namespace morvi {

namespace {

constexpr const char* kErrorDomain = "posix";
constexpr std::uint32_t kBufferCount = 4;
constexpr std::uint32_t kFormatPreference[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};

struct Size {
    int width;
    int height;
};

Size presetSize(CapturePreset preset) {
    return preset == CapturePreset::Hd1280x720 ? Size{1280, 720} : Size{640, 480};
}

std::vector<std::uint32_t> offeredFormats(int fd) {
    std::vector<std::uint32_t> formats;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    while (v4l2Ioctl(fd, VIDIOC_ENUM_FMT, &description) == 0) {
        formats.push_back(description.pixelformat);
        ++description.index;
    }
    return formats;
}

v4l2_format formatRequest(std::uint32_t fourcc, Size size) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.width = static_cast<__u32>(size.width);
    format.fmt.pix.height = static_cast<__u32>(size.height);
    format.fmt.pix.field = V4L2_FIELD_NONE;
    return format;
}

struct Choice {
    CapturePreset preset;
    v4l2_format request;
};

// The first preset the camera takes at exactly its size; the medium size takes any size.
std::optional<Choice> choosePreset(int fd, const std::vector<std::uint32_t>& offered, bool detail) {
    std::vector<std::uint32_t> usable;
    for (const std::uint32_t fourcc : kFormatPreference) {
        if (std::find(offered.begin(), offered.end(), fourcc) != offered.end())
            usable.push_back(fourcc);
    }
    if (usable.empty())
        return std::nullopt;
    std::vector<CapturePreset> presets;
    if (detail)
        presets.push_back(CapturePreset::Hd1280x720);
    presets.push_back(CapturePreset::Vga640x480);
    for (const CapturePreset preset : presets) {
        const Size size = presetSize(preset);
        for (const std::uint32_t fourcc : usable) {
            v4l2_format trial = formatRequest(fourcc, size);
            if (v4l2Ioctl(fd, VIDIOC_TRY_FMT, &trial) == 0 && trial.fmt.pix.pixelformat == fourcc &&
                trial.fmt.pix.width == static_cast<__u32>(size.width) &&
                trial.fmt.pix.height == static_cast<__u32>(size.height))
                return Choice{preset, formatRequest(fourcc, size)};
        }
    }
    return Choice{CapturePreset::Medium, formatRequest(usable.front(), {640, 480})};
}

// Requests and maps the capture buffers; nothing when the driver offers none.
std::optional<std::vector<V4l2CaptureSession::Buffer>> mapBuffers(int fd) {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (v4l2Ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return std::nullopt;
    std::vector<V4l2CaptureSession::Buffer> buffers;
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        void* start = MAP_FAILED;
        if (v4l2Ioctl(fd, VIDIOC_QUERYBUF, &buffer) == 0)
            start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                         buffer.m.offset);
        if (start == MAP_FAILED) {
            for (const auto& mapped : buffers)
                munmap(mapped.start, mapped.length);
            return std::nullopt;
        }
        buffers.push_back({start, buffer.length});
    }
    return buffers;
}

std::optional<std::filesystem::path> nodeOf(const std::vector<V4l2Camera>& cameras,
                                            const std::string& uniqueID) {
    for (const V4l2Camera& camera : cameras) {
        if (camera.device.uniqueID == uniqueID)
            return camera.path;
    }
    return std::nullopt;
}

CaptureConfiguration failed(CaptureConfiguration::Result result, int fd, std::string preset = {}) {
    close(fd);
    CaptureConfiguration configuration;
    configuration.result = result;
    configuration.preset = std::move(preset);
    return configuration;
}

CaptureConfiguration inputNotCreated(int error) {
    CaptureConfiguration configuration;
    configuration.result = CaptureConfiguration::Result::InputNotCreated;
    configuration.inputError = {error, kErrorDomain};
    return configuration;
}

}  // namespace

V4l2CameraBackend::V4l2CameraBackend(std::filesystem::path devRoot, std::filesystem::path sysRoot)
    : devRoot_{std::move(devRoot)}, sysRoot_{std::move(sysRoot)} {}

std::vector<CameraDevice> V4l2CameraBackend::devices() {
    std::vector<CameraDevice> devices;
    for (auto& camera : discoverV4l2Cameras(devRoot_, sysRoot_))
        devices.push_back(std::move(camera.device));
    return devices;
}

CameraFlags V4l2CameraBackend::flags(const std::string& uniqueID) {
    return {nodeOf(discoverV4l2Cameras(devRoot_, sysRoot_), uniqueID).has_value(), false};
}

CameraAuthorization V4l2CameraBackend::authorization() {
    bool refused = false;
    for (const auto& path : videoNodes(devRoot_)) {
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            refused = refused || errno == EACCES || errno == EPERM;
            continue;
        }
        unsigned capabilities = 0;
        std::string card;
        std::string busInfo;
        const bool known = queryCapabilities(fd, capabilities, card, busInfo);
        close(fd);
        if (known && (capabilities & V4L2_CAP_VIDEO_CAPTURE) != 0)
            return CameraAuthorization::Authorized;
    }
    return refused ? CameraAuthorization::Denied : CameraAuthorization::Authorized;
}

void V4l2CameraBackend::requestAccess(std::function<void(bool granted)> answer) {
    answer(authorization() == CameraAuthorization::Authorized);
}

CaptureConfiguration V4l2CameraBackend::configure(const CameraDevice& device, bool detail,
                                                  CaptureDelegate delegate) {
    using Result = CaptureConfiguration::Result;
    const auto path = nodeOf(discoverV4l2Cameras(devRoot_, sysRoot_), device.uniqueID);
    if (!path)
        return inputNotCreated(ENODEV);
    const int fd = open(path->c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return inputNotCreated(errno);

    unsigned capabilities = 0;
    std::string card;
    std::string busInfo;
    if (!queryCapabilities(fd, capabilities, card, busInfo) ||
        (capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0 || (capabilities & V4L2_CAP_STREAMING) == 0)
        return failed(Result::InputRefused, fd);

    const std::vector<std::uint32_t> offered = offeredFormats(fd);
    const auto choice = choosePreset(fd, offered, detail);
    if (!choice)
        return failed(Result::OutputRefused, fd);
    v4l2_format format = choice->request;
    if (v4l2Ioctl(fd, VIDIOC_S_FMT, &format) != 0) {
        // Typically EBUSY: another program is capturing from the camera.
        const int error = errno;
        close(fd);
        return inputNotCreated(error);
    }
    if (!BgraConverter::supports(format.fmt.pix.pixelformat))
        return failed(Result::OutputRefused, fd);

    std::string preset{presetIdentifier(choice->preset)};
    auto buffers = mapBuffers(fd);
    if (!buffers)
        return failed(Result::NoVideoConnection, fd, std::move(preset));

    const V4l2Format chosen{format.fmt.pix.pixelformat, static_cast<int>(format.fmt.pix.width),
                            static_cast<int>(format.fmt.pix.height),
                            static_cast<int>(format.fmt.pix.bytesperline)};
    CaptureConfiguration configuration;
    configuration.result = Result::Configured;
    configuration.preset = std::move(preset);
    configuration.session = std::make_unique<V4l2CaptureSession>(
        fd, chosen, std::move(*buffers), CaptureGraph{1, 1, 1, offered}, std::move(delegate));
    return configuration;
}

}  // namespace morvi
