/*
 * Finds V4L2 capture nodes and names them as cameras. discoverV4l2Cameras opens each listed node
 * and keeps those that capture video in a format the BGRA converter supports. It reads their USB
 * attributes and passes them to camerasFromNodes, which gives each camera an id. Ids come from USB
 * vendor, product and serial when known, else from bus info and card name. A counter separates
 * several nodes of one device on one port, and the port is appended when one identity sits on
 * several ports. findCamera resolves current, former and port-independent ids in that order.
 */
#include "camera/v4l2_discovery.h"

#include <fcntl.h>
#include <glib.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "camera/bgra_conversion.h"

namespace morvi {

namespace {

// Transport kinds by the bus the driver reports.
constexpr std::int32_t kTransportUnknown = 0;
constexpr std::int32_t kTransportUsb = 1;
constexpr std::int32_t kTransportPci = 2;
constexpr std::int32_t kTransportPlatform = 3;

// Bus info with none of these prefixes gives the unknown kind.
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

// Example: vendor 1234, product abcd and no serial give "usb:1234:abcd". A node without vendor or
// product falls back to bus info and card.
std::string identityOf(const V4l2NodeInfo& node) {
    if (node.vendor.empty() || node.product.empty())
        return node.busInfo + "/" + node.card;
    std::string identity = "usb:" + node.vendor + ":" + node.product;
    if (!node.serial.empty())
        identity.append(":").append(node.serial);
    return identity;
}

// The first occurrence stays bare; the second of "x" becomes "x#2".
std::string numbered(std::string id, int count) {
    if (count > 1)
        id.append("#").append(std::to_string(count));
    return id;
}

// Only capture is required here, not streaming; card and bus info are filled in passing.
bool capturesConvertibleVideo(DeviceOperations& device, int fd, V4l2NodeInfo& node) {
    unsigned capabilities = 0;
    if (!queryCapabilities(device, fd, capabilities, node.card, node.busInfo) ||
        (capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0)
        return false;
    const auto formats = offeredFormats(device, fd);
    return std::any_of(formats.begin(), formats.end(), BgraConverter::supports);
}

}  // namespace

bool queryCapabilities(DeviceOperations& device, int fd, unsigned& capabilities, std::string& card,
                       std::string& busInfo) {
    v4l2_capability capability{};
    if (device.ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        return false;
    // When the driver reports per-node capabilities, those describe this node rather than the
    // whole device.
    capabilities = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
                                                                         : capability.capabilities;
    card = fieldText(capability.card, sizeof capability.card);
    busInfo = fieldText(capability.bus_info, sizeof capability.bus_info);
    return true;
}

std::vector<std::uint32_t> offeredFormats(DeviceOperations& device, int fd) {
    std::vector<std::uint32_t> formats;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Bounded: a driver that never says "no more" must not hold discovery forever.
    while (description.index < 64 && device.ioctl(fd, VIDIOC_ENUM_FMT, &description) == 0) {
        formats.push_back(description.pixelformat);
        ++description.index;
    }
    return formats;
}

// The first pass finds how many distinct ports each identity occupies; the second names the nodes
// in the given order.
std::vector<V4l2Camera> camerasFromNodes(const std::vector<V4l2NodeInfo>& nodes) {
    std::map<std::string, std::set<std::string>> portsByIdentity;
    for (const V4l2NodeInfo& node : nodes)
        portsByIdentity[identityOf(node)].insert(node.busInfo);

    std::vector<V4l2Camera> cameras;
    std::map<std::pair<std::string, std::string>, int> nodesPerCamera;
    std::map<std::string, int> formerSeen;
    for (const V4l2NodeInfo& node : nodes) {
        const std::string identity = identityOf(node);
        const int count = ++nodesPerCamera[{identity, node.busInfo}];
        std::string portless = numbered(identity, count);
        std::string id = portless;
        // Example: two identical cameras on ports usb-1 and usb-2 become "usb:1234:abcd@usb-1" and
        // "usb:1234:abcd@usb-2". Both keep "usb:1234:abcd" as their port-independent id.
        if (portsByIdentity[identity].size() > 1)
            id.append("@").append(node.busInfo);
        // The bus-and-card id, numbered by occurrence across all nodes, kept so an id saved in
        // that form still resolves.
        std::string former = node.busInfo + "/" + node.card;
        former = numbered(former, ++formerSeen[former]);

        CameraDevice device;
        device.uniqueID = std::move(id);
        // Stored only when it differs. A node without USB ids on a single port gets the same
        // string as its id, so it has no formerID.
        if (former != device.uniqueID)
            device.formerID = std::move(former);
        device.localizedName = node.card;
        device.deviceType =
            node.fixed ? CameraDeviceType::BuiltInWideAngle : CameraDeviceType::External;
        device.transportType = transportFromBus(node.busInfo);
        cameras.push_back({node.path, std::move(device), std::move(portless), node.busInfo});
    }
    return cameras;
}

// Exact ids are tried first, then former ids, then port-independent ones. A camera saved as
// "usb:1234:abcd@usb-1" that now sits alone on another port is still found. The result points into
// cameras and is valid while that vector is unchanged.
const V4l2Camera* findCamera(const std::vector<V4l2Camera>& cameras, const std::string& id) {
    for (const V4l2Camera& camera : cameras) {
        if (camera.device.uniqueID == id)
            return &camera;
    }
    for (const V4l2Camera& camera : cameras) {
        if (!camera.device.formerID.empty() && camera.device.formerID == id)
            return &camera;
    }
    for (const V4l2Camera& camera : cameras) {
        if (id == camera.portless || id.starts_with(camera.portless + "@"))
            return &camera;
    }
    return nullptr;
}

V4l2Discovery discoverV4l2Cameras(DeviceOperations& device) {
    V4l2Discovery discovery;
    std::vector<V4l2NodeInfo> nodes;
    for (const auto& path : device.videoNodes()) {
        const int fd = device.open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Only EACCES or EPERM count as refused; other open failures skip the node silently.
            discovery.refused = discovery.refused || errno == EACCES || errno == EPERM;
            continue;
        }
        V4l2NodeInfo node;
        node.path = path;
        const bool usable = capturesConvertibleVideo(device, fd, node);
        // The node is closed before the USB attributes are read through its path.
        device.close(fd);
        if (!usable)
            continue;
        // An absent attribute is not "fixed", so the camera counts as external.
        node.fixed = device.usbAttribute(path, "removable") == "fixed";
        node.vendor = device.usbAttribute(path, "idVendor").value_or("");
        node.product = device.usbAttribute(path, "idProduct").value_or("");
        node.serial = device.usbAttribute(path, "serial").value_or("");
        nodes.push_back(std::move(node));
    }
    discovery.cameras = camerasFromNodes(nodes);
    return discovery;
}

}  // namespace morvi
