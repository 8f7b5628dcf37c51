#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/native_engine.h"
#include "platform/fake_clock.h"
#include "platform/memory_preferences.h"
#include "platform/pumped_queue.h"
#include "sound/recording_sound_player.h"
#include "support/engine_events.h"
#include "support/fake_capture.h"

namespace morvi::test {

// A camera that is connected, not suspended and external.
CameraDevice camera(const std::string& id);

// What a session start that gets to the already configured camera "a" sends.
std::vector<Event> sessionStart();
// The stop events.
std::vector<Event> sessionStop();

// A NativeEngine on pumped queues, a fake clock, a scripted camera, scripted alerts and a fake
// desktop; every engine event is recorded.
class SessionFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the engine with the callback registered; nothing has been sent yet.
    void make();
    // Builds the engine and starts detection on camera "a", taken without asking.
    void makeRunning();
    // Runs the UI and engine queues until both are idle; the events sent meanwhile.
    std::vector<Event> drain();
    // Moves the clock one second, so that exactly one watchdog tick runs; its events.
    std::vector<Event> tick();

    FakeClock clock;
    PumpedQueue engineQueue{clock};
    PumpedQueue uiQueue{clock};
    PumpedQueue previewQueue{clock};
    PumpedQueue soundQueue{clock};
    MemoryPreferences preferences;
    RecordingSoundPlayer soundPlayer;
    FakeCapture capture;
    ScriptedCameraBackend& backend = capture.backend;
    ScriptedAlerts& alerts = capture.alerts;
    FakeWorkspace& workspace = capture.workspace;
    EngineServices services{clock,      engineQueue, uiQueue, previewQueue,      preferences,
                            soundQueue, soundPlayer, {},      capture.provider()};
    std::unique_ptr<NativeEngine> engine;
};

}  // namespace morvi::test
