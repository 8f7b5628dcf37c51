/*
 * Tests CameraChoiceFlow, which picks a camera across two queues. choose() reports opened and
 * posts work to the UI queue. There the flow either takes the single usable camera on its own or
 * opens an alert through ScriptedAlerts. The outcome is handled on the engine queue, which checks
 * the device again, stores its id under kCameraKey and reports chosen or cancelled. pump() runs
 * the UI queue and then the engine queue, both on a fake clock. The cases cover the remembered
 * camera, cancel, each alert's language, devices lost before the answer, and answers that arrive
 * after invalidate() or after the flow is destroyed.
 */
#include "camera/camera_choice_flow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/camera_choice.h"
#include "camera/scripted_alerts.h"
#include "camera/scripted_camera_backend.h"
#include "preferences/memory_preferences.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"

namespace morvi {
namespace {

// Builds a device with the given id, the display name "Camera <id>" and the suspended flag; other
// fields keep their defaults.
CameraDevice camera(std::string id, bool suspended = false) {
    CameraDevice device;
    device.uniqueID = id;
    device.localizedName = "Camera " + id;
    device.suspended = suspended;
    return device;
}

class CameraChoiceFlowTest : public ::testing::Test {
  protected:
    // Each output appends a label to outputs, so tests compare the whole order of reports.
    std::unique_ptr<CameraChoiceFlow> makeFlow() {
        return std::make_unique<CameraChoiceFlow>(
            backend, alerts, preferences, ui, engine,
            CameraChoiceFlow::Outputs{[this] { outputs.push_back("opened"); },
                                      [this](const CameraDevice& chosen) {
                                          outputs.push_back("chosen " + chosen.uniqueID);
                                      },
                                      [this] { outputs.push_back("cancelled"); }});
    }

    // The UI thread shows the alert (or decides alone); the engine queue takes the answer.
    void pump() {
        // Order matters: work the UI step posts to the engine queue is run by the engine step of
        // the same pump.
        ui.runPending();
        engine.runPending();
    }

    std::optional<std::string> remembered() const { return preferences.getString(kCameraKey); }

    FakeClock clock;
    PumpedQueue ui{clock};
    PumpedQueue engine{clock};
    ScriptedCameraBackend backend;
    ScriptedAlerts alerts;
    MemoryPreferences preferences;
    std::vector<std::string> outputs;
    // Declared last, so the backend, alerts, preferences and both queues are built before makeFlow
    // uses them and outlive the flow.
    std::unique_ptr<CameraChoiceFlow> flow = makeFlow();
};

TEST_F(CameraChoiceFlowTest, TheOnlyUsableCameraIsTakenWithoutAskingAndRemembered) {
    backend.addDevice(camera("a"));
    flow->choose();
    // pending() is true from choose() until the engine queue has handled the outcome.
    EXPECT_TRUE(flow->pending());
    pump();
    EXPECT_TRUE(alerts.choices().empty());
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened", "chosen a"}));
    EXPECT_EQ(remembered(), "a");
    EXPECT_FALSE(flow->pending());
}

TEST_F(CameraChoiceFlowTest, AnotherRememberedCameraMakesItAskAndTheAnswerIsRemembered) {
    // A remembered id that matches no present device makes the flow ask even with one camera,
    // preselecting index 0.
    preferences.set(kCameraKey, std::string{"old"});
    backend.addDevice(camera("a"));
    flow->choose();
    pump();
    ASSERT_EQ(alerts.choices().size(), 1u);
    EXPECT_EQ(alerts.choices()[0].selected, 0u);
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened"}));
    EXPECT_TRUE(flow->pending());

    alerts.answer({true, 0});
    pump();
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened", "chosen a"}));
    EXPECT_EQ(remembered(), "a");
}

TEST_F(CameraChoiceFlowTest, CancelEndsWithoutACameraAndKeepsTheRememberedOne) {
    preferences.set(kCameraKey, std::string{"b"});
    backend.addDevice(camera("a"));
    backend.addDevice(camera("b"));
    flow->choose();
    pump();
    ASSERT_EQ(alerts.choices().size(), 1u);
    // The remembered "b" is preselected at index 1; the cancel answer still carries index 1 but
    // stores nothing, so "b" stays.
    EXPECT_EQ(alerts.choices()[0].selected, 1u);
    alerts.answer({false, 1});
    pump();
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened", "cancelled"}));
    EXPECT_EQ(remembered(), "b");
    EXPECT_FALSE(flow->pending());
}

TEST_F(CameraChoiceFlowTest, EachAlertSpeaksTheLanguageOfTheMomentItOpens) {
    flow->choose();
    // The alert's text follows the language in force when it opens on the UI thread, not when
    // choose() was called.
    alerts.setLanguage("en");  // chosen while the choice is on its way to the UI thread
    pump();
    alerts.answer({false, std::nullopt});
    pump();
    alerts.setLanguage("de");
    flow->choose();
    pump();
    ASSERT_EQ(alerts.choices().size(), 2u);
    EXPECT_EQ(alerts.choices()[0].message, "Which camera do you want to use?");
    EXPECT_EQ(alerts.choices()[1].message, "Welche Kamera möchtest du verwenden?");
}

TEST_F(CameraChoiceFlowTest, WithoutAnyCameraTheAlertStillAsksAndOnlyCancelEndsIt) {
    flow->choose();
    pump();
    ASSERT_EQ(alerts.choices().size(), 1u);
    // With no device the first button is disabled, so only a cancel answer can close the alert.
    EXPECT_FALSE(alerts.choices()[0].firstButtonEnabled);
    alerts.answer({false, std::nullopt});
    pump();
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened", "cancelled"}));
    EXPECT_FALSE(remembered());
}

TEST_F(CameraChoiceFlowTest, ACameraThatVanishesOrSleepsBeforeTheAnswerIsHandledIsNotTaken) {
    for (const bool vanish : {true, false}) {
        outputs.clear();
        backend.addDevice(camera("a"));
        backend.addDevice(camera("b"));
        flow->choose();
        pump();
        alerts.answer({true, 1});
        // The device changes after the answer but before the engine step, so the engine's recheck
        // finds b gone or suspended and reports cancelled.
        if (vanish)
            backend.removeDevice("b");
        else
            backend.setSuspended("b", true);
        engine.runPending();
        EXPECT_EQ(outputs, (std::vector<std::string>{"opened", "cancelled"})) << vanish;
        EXPECT_FALSE(remembered()) << vanish;
        // Both devices are removed so the next round starts from an empty backend.
        backend.removeDevice("a");
        backend.removeDevice("b");
    }
}

TEST_F(CameraChoiceFlowTest, AnAnswerAfterAStopIsDroppedAndOnlyTheLatestChoiceCounts) {
    backend.addDevice(camera("a"));
    backend.addDevice(camera("b"));
    flow->choose();
    pump();
    ASSERT_EQ(alerts.openChoices(), 1u);

    // A stop while the alert is on screen; the user answers afterwards.
    flow->invalidate();
    // invalidate() clears pending at once; the later answer then produces no output and stores
    // nothing.
    EXPECT_FALSE(flow->pending());
    alerts.answer({true, 0});
    pump();
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened"}));
    EXPECT_FALSE(remembered());

    // A new choice opens a second alert; a late answer to a stale one changes nothing, the
    // current one's answer counts.
    flow->choose();
    pump();
    flow->invalidate();
    flow->choose();
    pump();
    ASSERT_EQ(alerts.openChoices(), 2u);
    // Two alerts are open, the stale one and the current one. This first answer goes to the stale
    // alert and is dropped, so the flow stays pending; the next answer reaches the current alert
    // and chooses b.
    alerts.answer({true, 0});
    pump();
    EXPECT_TRUE(flow->pending());
    alerts.answer({true, 1});
    pump();
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened", "opened", "opened", "chosen b"}));
    EXPECT_EQ(remembered(), "b");
}

TEST_F(CameraChoiceFlowTest, WorkPostedBeforeTheFlowWentAwayDoesNothing) {
    backend.addDevice(camera("a"));
    backend.addDevice(camera("b"));
    flow->choose();
    // The flow is destroyed with its UI work still queued; running that work afterwards opens no
    // alert and reports nothing beyond opened.
    flow.reset();
    pump();
    EXPECT_TRUE(alerts.choices().empty());
    EXPECT_EQ(outputs, (std::vector<std::string>{"opened"}));
}

}  // namespace
}  // namespace morvi
