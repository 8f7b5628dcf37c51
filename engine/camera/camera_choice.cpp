/*
 * Decides whether a camera can be taken without asking, builds the camera choice alert, and turns
 * the user's answer back into a list index. The alert lists cameras in the order given, so an
 * item's index is also the camera's index in that list, which chosenIndex and its callers rely on.
 * The texts come from one of two fixed tables, picked by language.
 */
#include "camera/camera_choice.h"

namespace morvi {

namespace {

// The fixed strings of one alert language. The last three are suffixes appended to each camera's
// name.
struct ChoiceTexts {
    const char* message;
    const char* usableText;
    const char* noneUsableText;
    const char* firstButton;
    const char* secondButton;
    const char* suspended;
    const char* builtIn;
    const char* external;
};

constexpr ChoiceTexts kGerman{
    "Welche Kamera möchtest du verwenden?",
    "Wähle deine Kamera für Morvi. Bei zugeklapptem Laptop bitte die externe Webcam auswählen. "
    "Die letzte Auswahl wird vorgemerkt.",
    "Keine Kamera ist gerade verfügbar. Schließe eine Webcam an oder öffne den Laptop und "
    "versuche es erneut.",
    "Kamera verwenden",
    "Abbrechen",
    " · ruht / nicht verfügbar",
    " · intern",
    " · extern",
};

constexpr ChoiceTexts kEnglish{
    "Which camera do you want to use?",
    "Choose your camera for Morvi. With the laptop closed, please choose the external webcam. "
    "Your last choice is preselected.",
    "No camera is available right now. Connect a webcam or open the laptop and try again.",
    "Use camera",
    "Cancel",
    " · resting / unavailable",
    " · built-in",
    " · external",
};

}  // namespace

std::optional<std::string> CameraChoice::automaticID(const std::vector<std::string>& ids,
                                                     const std::set<std::string>& available,
                                                     const std::optional<std::string>& remembered) {
    // For example, a single listed camera that is suspended, or two cameras of which only one is
    // usable, both lead to asking the user.
    if (ids.size() != 1 || !available.contains(ids.front()))
        return std::nullopt;
    // A remembered ID naming another camera, even one not listed, means asking. When nothing is
    // remembered, the single usable camera is taken.
    if (remembered && *remembered != ids.front())
        return std::nullopt;
    return ids.front();
}

bool usable(const CameraDevice& device) {
    return device.connected && !device.suspended;
}

CameraChoiceAlert cameraChoiceAlert(const std::vector<CameraDevice>& listed,
                                    const std::optional<std::string>& remembered,
                                    std::string_view language) {
    const ChoiceTexts& texts = language == "en" ? kEnglish : kGerman;
    CameraChoiceAlert alert;
    alert.message = texts.message;
    alert.firstButton = texts.firstButton;
    alert.secondButton = texts.secondButton;

    std::optional<std::size_t> firstUsable;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const CameraDevice& camera = listed[index];
        // Suspended wins over the type, so a suspended built-in camera reads as resting rather
        // than built-in. A disconnected camera that is not suspended keeps its type suffix but is
        // disabled.
        const char* suffix = camera.suspended ? texts.suspended
                             : camera.deviceType == CameraDeviceType::BuiltInWideAngle
                                 ? texts.builtIn
                                 : texts.external;
        alert.items.push_back({camera.localizedName + suffix, usable(camera)});
        if (!usable(camera))
            continue;
        if (!firstUsable)
            firstUsable = index;
        // Only usable cameras can be preselected. A remembered camera that is suspended falls back
        // to the first usable one.
        if (remembered && camera.uniqueID == *remembered)
            alert.selected = index;
    }
    if (!alert.selected)
        alert.selected = firstUsable;
    // With no usable camera, selected stays empty, the first button is off and the other text is
    // shown.
    alert.firstButtonEnabled = firstUsable.has_value();
    alert.informativeText = firstUsable ? texts.usableText : texts.noneUsableText;
    return alert;
}

std::optional<std::size_t> chosenIndex(const CameraChoiceAlert& alert,
                                       const CameraChoiceAnswer& answer) {
    // The answer is checked against the alert itself. Cancel, no selection, an index past the
    // items, or a disabled item all yield nothing.
    if (!answer.firstButton || !answer.selected || *answer.selected >= alert.items.size() ||
        !alert.items[*answer.selected].enabled)
        return std::nullopt;
    return answer.selected;
}

}  // namespace morvi
