#pragma once

#include <memory>
#include <mutex>

#include "camera/camera_backend.h"
#include "camera/device_operations.h"
#include "camera/v4l2_discovery.h"

namespace morvi {

// Cameras as V4L2 capture nodes. There is no permission prompt on Linux: access is what the
// node's file permissions grant. Cameras have no suspended state here.
//
// What discovery found is kept and looked for again only when video nodes have come, gone or
// changed their permissions, so asking for a camera's flags opens no device while nothing
// changes. Any thread.
class V4l2CameraBackend final : public CameraBackend {
  public:
    explicit V4l2CameraBackend(std::shared_ptr<DeviceOperations> device);

    std::vector<CameraDevice> devices() override;
    CameraFlags flags(const std::string& uniqueID) override;
    // Denied when a node exists that cannot be opened for lack of permission and no camera
    // can be used; otherwise authorized (also when there is no node at all).
    CameraAuthorization authorization() override;
    // Answers at once with what the permissions grant now.
    void requestAccess(std::function<void(bool granted)> answer) override;
    // Sizes in the preset order; at each the format that reaches 15 frames a second, YUYV
    // before Motion-JPEG, at the camera's fastest rate up to 30 a second. The medium size is
    // what the driver makes of 640 x 480 in the first format it offers.
    CaptureConfiguration configure(const CameraDevice& device, bool detail,
                                   CaptureDelegate delegate) override;

  private:
    // The caller holds lock_.
    const V4l2Discovery& discoveryLocked();

    const std::shared_ptr<DeviceOperations> device_;
    std::mutex lock_;
    V4l2Discovery discovery_;
};

}  // namespace morvi
