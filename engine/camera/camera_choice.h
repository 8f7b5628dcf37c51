#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "camera/alerts.h"
#include "camera/camera_backend.h"

namespace morvi {

inline constexpr std::string_view kCameraKey = "morvi.native.camera.v1";

struct CameraChoice {
    // The one listed camera when it is usable and no other camera is remembered; otherwise
    // nothing, and the user is asked.
    static std::optional<std::string> automaticID(const std::vector<std::string>& ids,
                                                  const std::set<std::string>& available,
                                                  const std::optional<std::string>& remembered);
};

// A camera is usable when it is connected and not suspended.
bool usable(const CameraDevice& device);

// The alert for the listed cameras in the language ("en" English, any other German): usable ones
// enabled, the remembered one preselected when usable, else the first usable one.
CameraChoiceAlert cameraChoiceAlert(const std::vector<CameraDevice>& listed,
                                    const std::optional<std::string>& remembered,
                                    std::string_view language);

// The index of the chosen camera: only when the first button ended the alert on an enabled item.
std::optional<std::size_t> chosenIndex(const CameraChoiceAlert& alert,
                                       const CameraChoiceAnswer& answer);

}  // namespace morvi
