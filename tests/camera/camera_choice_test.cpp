/*
 * Checks the pure camera-choice logic: when a camera may be taken without asking, how the choice
 * alert is built from the listed cameras, the remembered ID and a language, and how the alert's
 * answer turns back into an index. Each test builds plain values and compares results, so no
 * window or device is involved. The German and English alert texts are spelled out in full, so any
 * change to the wording or to the suffixes shows up here.
 */
#include "camera/camera_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morvi {
namespace {

// One row of the automatic-choice table: ids is the listed order, available the usable subset,
// remembered the earlier choice, and expected the ID taken without asking, or none.
struct AutomaticCase {
    const char* name;
    std::vector<std::string> ids;
    std::set<std::string> available;
    std::optional<std::string> remembered;
    std::optional<std::string> expected;
};

// The table pins that exactly one camera must be listed, it must also be in the usable set, and
// any remembered ID must be that same camera; two listed cameras never qualify, even when one of
// them is remembered.
TEST(CameraChoice, AutomaticIdOnlyForTheOneUsableCameraWithNoOtherRemembered) {
    const std::vector<AutomaticCase> cases = {
        {"no camera", {}, {}, std::nullopt, std::nullopt},
        {"one usable, nothing remembered", {"a"}, {"a"}, std::nullopt, "a"},
        {"one usable, itself remembered", {"a"}, {"a"}, "a", "a"},
        {"one usable, another remembered", {"a"}, {"a"}, "b", std::nullopt},
        {"the only camera suspended", {"a"}, {}, std::nullopt, std::nullopt},
        {"two listed, one usable", {"a", "b"}, {"a"}, std::nullopt, std::nullopt},
        {"two listed, both usable, one remembered", {"a", "b"}, {"a", "b"}, "a", std::nullopt},
        {"usable set names a camera not listed", {"a"}, {"b"}, std::nullopt, std::nullopt},
    };
    // Streaming c.name labels a failure with its row, since a loop of EXPECTs otherwise reports
    // only the shared source line.
    for (const auto& c : cases)
        EXPECT_EQ(CameraChoice::automaticID(c.ids, c.available, c.remembered), c.expected)
            << c.name;
}

// Builds a device with only the fields the alert reads: ID, display name, type and the suspended
// flag, which is what makes an item disabled.
CameraDevice camera(std::string id, std::string name, CameraDeviceType type,
                    bool suspended = false) {
    CameraDevice device;
    device.uniqueID = std::move(id);
    device.localizedName = std::move(name);
    device.deviceType = type;
    device.suspended = suspended;
    return device;
}

constexpr auto kBuiltIn = CameraDeviceType::BuiltInWideAngle;
constexpr auto kExternal = CameraDeviceType::External;

// What the alert says in each language.
struct ChoiceTexts {
    std::string language;
    std::string message;
    std::string usableText;
    std::string noneUsableText;
    std::string firstButton;
    std::string secondButton;
    std::string builtIn;
    std::string external;
    std::string suspended;
};

// Expected texts per language; each suffix starts with a space and a middle dot because it is
// appended directly to the camera name.
const std::vector<ChoiceTexts> kLanguages{
    {"de", "Welche Kamera möchtest du verwenden?",
     "Wähle deine Kamera für Morvi. Bei zugeklapptem Laptop bitte die externe Webcam auswählen. "
     "Die letzte Auswahl wird vorgemerkt.",
     "Keine Kamera ist gerade verfügbar. Schließe eine Webcam an oder öffne den Laptop und "
     "versuche es erneut.",
     "Kamera verwenden", "Abbrechen", " · intern", " · extern", " · ruht / nicht verfügbar"},
    {"en", "Which camera do you want to use?",
     "Choose your camera for Morvi. With the laptop closed, please choose the external webcam. "
     "Your last choice is preselected.",
     "No camera is available right now. Connect a webcam or open the laptop and try again.",
     "Use camera", "Cancel", " · built-in", " · external", " · resting / unavailable"},
};

// Three cameras, one suspended: the suspended one stays listed but disabled, and the remembered
// usb camera at index 1 is preselected, the same way in every listed language.
TEST(CameraChoiceAlert, ListsEveryCameraWithItsSuffixInTheLanguageAndPreselectsTheRememberedOne) {
    for (const ChoiceTexts& texts : kLanguages) {
        SCOPED_TRACE(texts.language);
        const CameraChoiceAlert alert =
            cameraChoiceAlert({camera("in", "FaceTime", kBuiltIn), camera("usb", "C920", kExternal),
                               camera("lid", "Lid cam", kBuiltIn, true)},
                              "usb", texts.language);
        EXPECT_EQ(alert.message, texts.message);
        EXPECT_EQ(alert.informativeText, texts.usableText);
        ASSERT_EQ(alert.items.size(), 3u);
        EXPECT_EQ(alert.items[0].title, "FaceTime" + texts.builtIn);
        EXPECT_TRUE(alert.items[0].enabled);
        EXPECT_EQ(alert.items[1].title, "C920" + texts.external);
        EXPECT_TRUE(alert.items[1].enabled);
        EXPECT_EQ(alert.items[2].title, "Lid cam" + texts.suspended);
        EXPECT_FALSE(alert.items[2].enabled);
        EXPECT_EQ(alert.selected, 1u);
        EXPECT_EQ(alert.firstButton, texts.firstButton);
        EXPECT_TRUE(alert.firstButtonEnabled);
        EXPECT_EQ(alert.secondButton, texts.secondButton);
    }
}

// The first camera is suspended, so whether nothing is remembered, the suspended one is
// remembered, or a camera no longer listed is remembered, selection falls to the first enabled
// item, index 1, not index 0.
TEST(CameraChoiceAlert, PreselectsTheFirstUsableCameraWhenTheRememberedOneIsNotUsable) {
    const auto cameras = {camera("lid", "Lid", kBuiltIn, true), camera("a", "A", kExternal),
                          camera("b", "B", kExternal)};
    for (const std::optional<std::string>& remembered :
         {std::optional<std::string>{}, std::optional<std::string>{"lid"},
          std::optional<std::string>{"gone"}})
        EXPECT_EQ(cameraChoiceAlert(cameras, remembered, "de").selected, 1u)
            << remembered.value_or("-");
}

// Two empty cases: a list holding only a suspended camera still shows it but selects nothing, and
// an empty list has no items; both disable the first button and switch to the no-camera text.
TEST(CameraChoiceAlert, WithoutAUsableCameraNothingIsSelectedAndOnlyCancelWorks) {
    for (const ChoiceTexts& texts : kLanguages) {
        SCOPED_TRACE(texts.language);
        const CameraChoiceAlert onlySuspended =
            cameraChoiceAlert({camera("lid", "Lid", kBuiltIn, true)}, "lid", texts.language);
        ASSERT_EQ(onlySuspended.items.size(), 1u);
        EXPECT_EQ(onlySuspended.items[0].title, "Lid" + texts.suspended);
        EXPECT_FALSE(onlySuspended.items[0].enabled);
        EXPECT_FALSE(onlySuspended.selected);
        EXPECT_FALSE(onlySuspended.firstButtonEnabled);
        EXPECT_EQ(onlySuspended.informativeText, texts.noneUsableText);

        const CameraChoiceAlert none = cameraChoiceAlert({}, std::nullopt, texts.language);
        EXPECT_TRUE(none.items.empty());
        EXPECT_FALSE(none.firstButtonEnabled);
        EXPECT_EQ(none.informativeText, texts.noneUsableText);
    }
}

// chosenIndex yields the selected index only when the first button was pressed and that index
// names an enabled item inside the list; cancel, a disabled item, no selection or index 2 of a
// two-item list all yield none.
TEST(CameraChoiceAlert, OnlyTheFirstButtonOnAnEnabledItemChoosesACamera) {
    const CameraChoiceAlert alert = cameraChoiceAlert(
        {camera("a", "A", kExternal), camera("lid", "Lid", kBuiltIn, true)}, std::nullopt, "de");
    struct Case {
        const char* name;
        // Written as {first button pressed, selected index}, the same two fields the GTK alert
        // hands back.
        CameraChoiceAnswer answer;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"use, usable item", {true, 0}, 0},
        {"cancel, usable item", {false, 0}, std::nullopt},
        {"use, disabled item", {true, 1}, std::nullopt},
        {"use, nothing selected", {true, std::nullopt}, std::nullopt},
        {"use, item out of range", {true, 2}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenIndex(alert, c.answer), c.expected) << c.name;
}

}  // namespace
}  // namespace morvi
