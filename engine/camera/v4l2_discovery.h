#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/camera_backend.h"
#include "camera/device_operations.h"

namespace morvi {

// What a capture node tells about itself, as read from the driver and sysfs.
struct V4l2NodeInfo {
    std::filesystem::path path;  // the device node, e.g. /dev/video0
    std::string card;            // the driver's name for the camera
    std::string busInfo;         // names the port, e.g. usb-0000:00:14.0-1
    bool fixed = false;          // its USB port is marked as not removable (a built-in camera)
    // The USB device's own identity; empty when sysfs does not tell it.
    std::string vendor;
    std::string product;
    std::string serial;
};

struct V4l2Camera {
    std::filesystem::path path;
    CameraDevice device;
    // The identifier without the port, which only ever tells identical cameras apart.
    std::string portless;
    std::string busInfo;
};

// Cameras for capture nodes given in discovery order.
//
// A USB camera is known by vendor, product and serial number ("usb:046d:0825:ABC123"; without
// a serial number just vendor and product), so it stays the same camera on any port. Only when
// identical cameras are connected together does each identifier also carry its port
// ("usb:046d:0825@usb-0000:00:14.0-1"). Other cameras are known by port and name, as are all
// cameras in the older form that `CameraDevice::formerID` keeps. A camera with several capture
// nodes gets "#2", "#3", ... on the later ones.
std::vector<V4l2Camera> camerasFromNodes(const std::vector<V4l2NodeInfo>& nodes);

// The camera an identifier means: the one that has it, or had it in the older form; else one
// that differs only by the port, which is what a camera moved to another port looks like (the
// first in discovery order when there are several). Null when none matches.
const V4l2Camera* findCamera(const std::vector<V4l2Camera>& cameras, const std::string& id);

struct V4l2Discovery {
    std::vector<V4l2Camera> cameras;
    // Some video node could not be opened for lack of permission.
    bool refused = false;
};

// Opens each video node and keeps those that capture video in YUYV or Motion-JPEG; the others,
// and those that cannot be opened, are left out.
V4l2Discovery discoverV4l2Cameras(DeviceOperations& device);

// The capabilities of the node that an open file descriptor refers to: the node's own when
// the driver reports them, else the whole device's. False when the node is no V4L2 device.
bool queryCapabilities(DeviceOperations& device, int fd, unsigned& capabilities, std::string& card,
                       std::string& busInfo);

// The picture formats the node offers, as four-character codes.
std::vector<std::uint32_t> offeredFormats(DeviceOperations& device, int fd);

}  // namespace morvi
