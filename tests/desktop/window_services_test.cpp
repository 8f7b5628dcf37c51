/*
 * Tests the window-side services: the background notice, shown at most once and only after its
 * flag is stored; capture-policy changes fanned out to each hooked window list in hook order; the
 * camera permission mapped to numbers; privacy settings opened through the UI queue; and GTK
 * alerts, which cancel without a display and take their language from the stored choice, else the
 * environment, each time they are asked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/capture_policy.h"
#include "camera/gtk_alerts.h"
#include "camera/scripted_alerts.h"
#include "camera/scripted_camera_backend.h"
#include "desktop/background_notice.h"
#include "desktop/camera_access.h"
#include "desktop/capture_windows.h"
#include "desktop/fake_workspace.h"
#include "files/locale_file.h"
#include "preferences/memory_preferences.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

TEST(BackgroundNotice, ShownOnceInTheAlertsLanguageAndStoredBeforeItIsShown) {
    struct Case {
        std::string language;
        NoticeAlert expected;
    };
    const std::vector<Case> cases{
        {"de",
         {"Morvi bleibt geöffnet.",
          "Das Fenster wird ausgeblendet. Eine laufende Erkennung bleibt aktiv. Über den Ring im "
          "Statusbereich der Leiste öffnest du Morvi wieder. Mit ‚Morvi beenden‘ oder Strg+Q "
          "beendest du die App vollständig.",
          "Verstanden"}},
        {"en",
         {"Morvi stays open.",
          "The window is hidden. A running detection stays active. Reopen Morvi from the ring in "
          "the panel's status area. Quit completely with ‘Quit Morvi’ or Ctrl+Q.",
          "Got it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        MemoryPreferences preferences;
        ScriptedAlerts alerts;
        alerts.setLanguage(c.language);
        std::optional<bool> storedWhileShown;
        // The callback reads the flag while the notice is on show, so storing it only after
        // showing would leave storedWhileShown false.
        alerts.setOnNotice([&](const NoticeAlert&) {
            storedWhileShown = preferences.getBool(kBackgroundExplainedKey);
        });

        showBackgroundNotice(preferences, alerts);
        ASSERT_EQ(alerts.notices().size(), 1u);
        EXPECT_EQ(storedWhileShown, true);
        const NoticeAlert& notice = alerts.notices()[0];
        EXPECT_EQ(notice.message, c.expected.message);
        EXPECT_EQ(notice.informativeText, c.expected.informativeText);
        EXPECT_EQ(notice.button, c.expected.button);

        // The flag is now stored, so a second call must add no notice, whatever the language.
        showBackgroundNotice(preferences, alerts);
        EXPECT_EQ(alerts.notices().size(), 1u);
    }
}

TEST(BackgroundNotice, NotShownWhenAnEarlierRunAlreadyExplainedIt) {
    MemoryPreferences preferences;
    // Only the stored flag is set, standing for an earlier run; no notice may follow.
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
    // The shared policy starts disallowed; each change then reaches both hooks, in the order they
    // were added.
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
    // NotDetermined maps to 0, Restricted and Denied to 2, Authorized to 1; an unlisted value such
    // as 7 falls back to 0.
    for (const Case c :
         {Case{CameraAuthorization::NotDetermined, 0}, Case{CameraAuthorization::Restricted, 2},
          Case{CameraAuthorization::Denied, 2}, Case{CameraAuthorization::Authorized, 1},
          Case{static_cast<CameraAuthorization>(7), 0}})
        EXPECT_EQ(CameraAccess::authorization(c.status), c.expected) << static_cast<int>(c.status);

    // The backend overload must give the same mapping as the plain status: Denied yields 2.
    ScriptedCameraBackend backend;
    backend.setAuthorization(CameraAuthorization::Denied);
    EXPECT_EQ(CameraAccess::authorization(backend), 2);
}

TEST(CameraAccess, OpeningTheSettingsIsPostedToTheUiQueue) {
    FakeClock clock;
    PumpedQueue ui{clock};
    FakeWorkspace workspace;
    CameraAccess::openSettings(workspace, ui);
    // Nothing opens during the call; the queue runs it only when pumped.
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
    // With no display the answer comes at once, before chooseCamera returns, as a cancel (first
    // button false).
    alerts.chooseCamera(alert, [&](CameraChoiceAnswer given) { answer = given; });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->firstButton);
    // Must return without showing anything or failing.
    alerts.notice({"m", "i", "b"});
}

// The process's alerts speak the language the user chose in the main page, else the system's,
// as it is at the moment they are asked.
TEST(GtkAlerts, SpeakTheStoredChoiceElseTheSystemsLanguage) {
    // HOME and XDG_DATA_HOME point into a temporary folder, so locale_file resolves there and the
    // user's own stored language is never read or changed.
    const TempFolder home;
    const test::ScopedEnvironment homeVariable("HOME", home.path().string());
    const test::ScopedEnvironment dataVariable("XDG_DATA_HOME", (home.path() / "data").string());
    test::ScopedEnvironment language("LANGUAGE", "de_DE");
    GtkAlerts alerts;
    EXPECT_EQ(alerts.language(), "de");
    // language() reads the environment on every call, so de_DE gives "de" and then en_GB gives
    // "en".
    language.set("en_GB");
    EXPECT_EQ(alerts.language(), "en");

    const std::filesystem::path file = locale_file().value();
    // Any line the store reports fails the test; a stored "de" then wins over LANGUAGE=en_GB until
    // it is removed.
    store_language(file, "de", [](std::string_view line) { ADD_FAILURE() << line; });
    EXPECT_EQ(alerts.language(), "de");
    remove_stored_language(file, [](std::string_view line) { ADD_FAILURE() << line; });
    EXPECT_EQ(alerts.language(), "en");
}

}  // namespace
}  // namespace morvi
