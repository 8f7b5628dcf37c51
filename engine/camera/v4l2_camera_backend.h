#pragma once

#include <filesystem>

#include "camera/camera_backend.h"

namespace morvi {

// Cameras as V4L2 capture nodes. There is no permission prompt on Linux: access is what the
// node's file permissions grant. Cameras have no suspended state here.
class V4l2CameraBackend final : public CameraBackend {
  public:
    explicit V4l2CameraBackend(std::filesystem::path devRoot = "/dev",
                               std::filesystem::path sysRoot = "/sys");

    std::vector<CameraDevice> devices() override;
    CameraFlags flags(const std::string& uniqueID) override;
    // Denied when a node exists that cannot be opened for lack of permission and no capture
    // node can be opened; otherwise authorized (also when there is no node at all).
    CameraAuthorization authorization() override;
    // Answers at once with what the permissions grant now.
    void requestAccess(std::function<void(bool granted)> answer) override;
    // Sizes in the preset order, each in YUYV, else Motion-JPEG; the medium size is what the
    // driver makes of 640 x 480 in the first format it offers.
    CaptureConfiguration configure(const CameraDevice& device, bool detail,
                                   CaptureDelegate delegate) override;

  private:
    const std::filesystem::path devRoot_;
    const std::filesystem::path sysRoot_;
};

}  // namespace morvi
