#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "camera/camera_backend.h"

namespace morvi {

// What a capture node tells about itself, as read from the driver and sysfs.
struct V4l2NodeInfo {
    std::filesystem::path path;  // the device node, e.g. /dev/video0
    std::string card;            // the driver's name for the camera
    std::string busInfo;
    bool fixed = false;  // its USB port is marked as not removable (a built-in camera)
};

struct V4l2Camera {
    std::filesystem::path path;
    CameraDevice device;
};

// Cameras for capture nodes given in discovery order. The identifier joins bus and name; a
// camera with several capture nodes (a second, infrared sensor, say) gets "#2", "#3", ... on
// the later nodes, so identifiers stay unique and keep their node as long as the order holds.
std::vector<V4l2Camera> camerasFromNodes(const std::vector<V4l2NodeInfo>& nodes);

// The nodes under `devRoot` named video<number>, in number order.
std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& devRoot);

// Opens each node and keeps those that can capture video; the others, and those that cannot be
// opened, are skipped. `sysRoot` is where sysfs is mounted.
std::vector<V4l2Camera> discoverV4l2Cameras(const std::filesystem::path& devRoot,
                                            const std::filesystem::path& sysRoot);

// The capabilities of the node that an open file descriptor refers to: the node's own when
// the driver reports them, else the whole device's. False when the node is no V4L2 device.
bool queryCapabilities(int fd, unsigned& capabilities, std::string& card, std::string& busInfo);

// ioctl, repeated while a signal interrupts it.
int v4l2Ioctl(int fd, unsigned long request, void* argument);

}  // namespace morvi
