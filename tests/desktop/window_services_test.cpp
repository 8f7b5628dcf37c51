#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/capture_policy.h"
#include "camera/gtk_alerts.h"
#include "camera/scripted_alerts.h"
#include "camera/scripted_camera_backend.h"
#include "desktop/background_notice.h"
#include "desktop/camera_access.h"
#include "desktop/capture_windows.h"
#include "desktop/fake_workspace.h"
#include "platform/fake_clock.h"
#include "platform/memory_preferences.h"
#include "platform/pumped_queue.h"

namespace morvi {
namespace {

TEST(BackgroundNotice, ShownOnceAndStoredBeforeItIsShown) {
    MemoryPreferences preferences;
    ScriptedAlerts alerts;
    std::optional<bool> storedWhileShown;
    alerts.setOnNotice([&](const NoticeAlert&) {
        storedWhileShown = preferences.getBool(kBackgroundExplainedKey);
    });

    showBackgroundNotice(preferences, alerts);
    ASSERT_EQ(alerts.notices().size(), 1u);
    EXPECT_EQ(storedWhileShown, true);
    const NoticeAlert& notice = alerts.notices()[0];
    EXPECT_EQ(notice.message, "Morvi bleibt geöffnet.");
    EXPECT_EQ(notice.informativeText,
              "Das Fenster wird ausgeblendet. Eine laufende Erkennung bleibt aktiv. Über den Ring "
              "im Statusbereich der Leiste öffnest du Morvi wieder. Mit ‚Morvi beenden‘ oder "
              "Strg+Q beendest du die App vollständig.");
    EXPECT_EQ(notice.button, "Verstanden");

    showBackgroundNotice(preferences, alerts);
    EXPECT_EQ(alerts.notices().size(), 1u);
}

TEST(BackgroundNotice, NotShownWhenAnEarlierRunAlreadyExplainedIt) {
    MemoryPreferences preferences;
    preferences.set(kBackgroundExplainedKey, true);
    ScriptedAlerts alerts;
    showBackgroundNotice(preferences, alerts);
    EXPECT_TRUE(alerts.notices().empty());
}

TEST(CapturePolicyWindows, EveryHookedWindowListGetsTheNewPolicyInOrder) {
    std::vector<std::string> applied;
    addCaptureWindows(
        [&](bool allowed) { applied.push_back(std::string{"shell "} + (allowed ? "1" : "0")); });
    addCaptureWindows(
        [&](bool allowed) { applied.push_back(std::string{"panel "} + (allowed ? "1" : "0")); });
    EXPECT_FALSE(CapturePolicy::allowed);

    setCaptureAllowed(true);
    EXPECT_TRUE(CapturePolicy::allowed);
    setCaptureAllowed(false);
    EXPECT_FALSE(CapturePolicy::allowed);
    EXPECT_EQ(applied, (std::vector<std::string>{"shell 1", "panel 1", "shell 0", "panel 0"}));
}

TEST(CameraAccess, MapsTheCameraPermission) {
    struct Case {
        CameraAuthorization status;
        std::int32_t expected;
    };
    for (const Case c :
         {Case{CameraAuthorization::NotDetermined, 0}, Case{CameraAuthorization::Restricted, 2},
          Case{CameraAuthorization::Denied, 2}, Case{CameraAuthorization::Authorized, 1},
          Case{static_cast<CameraAuthorization>(7), 0}})
        EXPECT_EQ(CameraAccess::authorization(c.status), c.expected) << static_cast<int>(c.status);

    ScriptedCameraBackend backend;
    backend.setAuthorization(CameraAuthorization::Denied);
    EXPECT_EQ(CameraAccess::authorization(backend), 2);
}

TEST(CameraAccess, OpeningTheSettingsIsPostedToTheUiQueue) {
    FakeClock clock;
    PumpedQueue ui{clock};
    FakeWorkspace workspace;
    CameraAccess::openSettings(workspace, ui);
    EXPECT_EQ(workspace.privacySettingsOpened(), 0);
    ui.runPending();
    EXPECT_EQ(workspace.privacySettingsOpened(), 1);
}

TEST(GtkAlerts, WithoutADisplayTheChoiceIsCancelledAndTheNoticeSkipped) {
    GtkAlerts alerts;
    std::optional<CameraChoiceAnswer> answer;
    CameraChoiceAlert alert;
    alert.items = {{"A · extern", true}};
    alert.selected = 0;
    alert.firstButtonEnabled = true;
    alerts.chooseCamera(alert, [&](CameraChoiceAnswer given) { answer = given; });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->firstButton);
    alerts.notice({"m", "i", "b"});
}

}  // namespace
}  // namespace morvi
