/*
 * Maps camera types and capture presets to the identifiers the camera log writes. Each switch
 * names every enumerator, and any other value falls through to the string after the switch.
 */
#include "camera/camera_backend.h"

namespace morvi {

std::string_view deviceTypeIdentifier(CameraDeviceType type) {
    switch (type) {
        case CameraDeviceType::BuiltInWideAngle:
            return "builtin";
        case CameraDeviceType::External:
            break;
    }
    return "external";
}

std::string_view presetIdentifier(CapturePreset preset) {
    switch (preset) {
        case CapturePreset::Hd1280x720:
            return "1280x720";
        case CapturePreset::Vga640x480:
            return "640x480";
        case CapturePreset::Medium:
            break;
    }
    return "medium";
}

}  // namespace morvi
