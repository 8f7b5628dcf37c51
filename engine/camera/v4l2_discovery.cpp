#include "camera/v4l2_discovery.h"

#include <fcntl.h>
#include <glib.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace morvi {

namespace {

// Transport kinds by the bus the driver reports.
constexpr std::int32_t kTransportUnknown = 0;
constexpr std::int32_t kTransportUsb = 1;
constexpr std::int32_t kTransportPci = 2;
constexpr std::int32_t kTransportPlatform = 3;

std::int32_t transportFromBus(std::string_view busInfo) {
    if (busInfo.starts_with("usb-"))
        return kTransportUsb;
    if (busInfo.starts_with("PCI:") || busInfo.starts_with("pci-"))
        return kTransportPci;
    if (busInfo.starts_with("platform:"))
        return kTransportPlatform;
    return kTransportUnknown;
}

// Drivers fill fixed-size fields; they need not hold valid UTF-8 or a terminating zero.
std::string fieldText(const __u8* field, std::size_t size) {
    const auto* chars = reinterpret_cast<const char*>(field);
    const std::size_t length = strnlen(chars, size);
    gchar* valid = g_utf8_make_valid(chars, static_cast<gssize>(length));
    std::string text{valid};
    g_free(valid);
    return text;
}

std::optional<unsigned> nodeNumber(std::string_view name) {
    constexpr std::string_view prefix = "video";
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return std::nullopt;
    unsigned number = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return number;
}

bool usbPortFixed(const std::filesystem::path& sysRoot, const std::filesystem::path& node) {
    // The node's device is the USB interface; its parent, the USB device, says whether the
    // port it sits on is removable.
    std::ifstream file{sysRoot / "class" / "video4linux" / node.filename() / "device" / ".." /
                       "removable"};
    std::string value;
    return file >> value && value == "fixed";
}

}  // namespace

int v4l2Ioctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

bool queryCapabilities(int fd, unsigned& capabilities, std::string& card, std::string& busInfo) {
    v4l2_capability capability{};
    if (v4l2Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        return false;
    capabilities = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
                                                                         : capability.capabilities;
    card = fieldText(capability.card, sizeof capability.card);
    busInfo = fieldText(capability.bus_info, sizeof capability.bus_info);
    return true;
}

std::vector<V4l2Camera> camerasFromNodes(const std::vector<V4l2NodeInfo>& nodes) {
    std::vector<V4l2Camera> cameras;
    std::map<std::string, int> seen;
    for (const V4l2NodeInfo& node : nodes) {
        std::string id = node.busInfo + "/" + node.card;
        const int count = ++seen[id];
        if (count > 1)
            id.append("#").append(std::to_string(count));
        CameraDevice device;
        device.uniqueID = std::move(id);
        device.localizedName = node.card;
        device.deviceType =
            node.fixed ? CameraDeviceType::BuiltInWideAngle : CameraDeviceType::External;
        device.transportType = transportFromBus(node.busInfo);
        cameras.push_back({node.path, std::move(device)});
    }
    return cameras;
}

std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& devRoot) {
    std::vector<std::pair<unsigned, std::filesystem::path>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator{devRoot, error}) {
        if (const auto number = nodeNumber(entry.path().filename().string()))
            found.emplace_back(*number, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

std::vector<V4l2Camera> discoverV4l2Cameras(const std::filesystem::path& devRoot,
                                            const std::filesystem::path& sysRoot) {
    std::vector<V4l2NodeInfo> nodes;
    for (const auto& path : videoNodes(devRoot)) {
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        V4l2NodeInfo node{path, {}, {}, false};
        unsigned capabilities = 0;
        const bool known = queryCapabilities(fd, capabilities, node.card, node.busInfo);
        close(fd);
        if (!known || (capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0)
            continue;
        node.fixed = usbPortFixed(sysRoot, path);
        nodes.push_back(std::move(node));
    }
    return camerasFromNodes(nodes);
}

}  // namespace morvi
