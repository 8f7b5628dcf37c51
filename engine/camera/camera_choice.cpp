#include "camera/camera_choice.h"

namespace morvi {

std::optional<std::string> CameraChoice::automaticID(const std::vector<std::string>& ids,
                                                     const std::set<std::string>& available,
                                                     const std::optional<std::string>& remembered) {
    if (ids.size() != 1 || !available.contains(ids.front()))
        return std::nullopt;
    if (remembered && *remembered != ids.front())
        return std::nullopt;
    return ids.front();
}

bool usable(const CameraDevice& device) {
    return device.connected && !device.suspended;
}

CameraChoiceAlert cameraChoiceAlert(const std::vector<CameraDevice>& listed,
                                    const std::optional<std::string>& remembered) {
    CameraChoiceAlert alert;
    alert.message = "Welche Kamera möchtest du verwenden?";
    alert.firstButton = "Kamera verwenden";
    alert.secondButton = "Abbrechen";

    std::optional<std::size_t> firstUsable;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const CameraDevice& camera = listed[index];
        const char* suffix = camera.suspended ? " · ruht / nicht verfügbar"
                             : camera.deviceType == CameraDeviceType::BuiltInWideAngle
                                 ? " · intern"
                                 : " · extern";
        alert.items.push_back({camera.localizedName + suffix, usable(camera)});
        if (!usable(camera))
            continue;
        if (!firstUsable)
            firstUsable = index;
        if (remembered && camera.uniqueID == *remembered)
            alert.selected = index;
    }
    if (!alert.selected)
        alert.selected = firstUsable;
    alert.firstButtonEnabled = firstUsable.has_value();
    alert.informativeText =
        firstUsable ? "Wähle deine Kamera für Morvi. Bei zugeklapptem Laptop bitte die externe "
                      "Webcam auswählen. Die letzte Auswahl wird vorgemerkt."
                    : "Keine Kamera ist gerade verfügbar. Schließe eine Webcam an oder öffne den "
                      "Laptop und versuche es erneut.";
    return alert;
}

std::optional<std::size_t> chosenIndex(const CameraChoiceAlert& alert,
                                       const CameraChoiceAnswer& answer) {
    if (!answer.firstButton || !answer.selected || *answer.selected >= alert.items.size() ||
        !alert.items[*answer.selected].enabled)
        return std::nullopt;
    return answer.selected;
}

}  // namespace morvi
