#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/native_engine.h"
#include "support/engine_events.h"
#include "support/pumped_engine_services.h"

namespace morvi::test {

// A camera that is connected, not suspended and external.
CameraDevice camera(const std::string& id);

// What a session start that gets to the already configured camera "a" sends.
std::vector<Event> sessionStart();
// The stop events.
std::vector<Event> sessionStop();

// A NativeEngine on pumped queues, a fake clock, a scripted camera, scripted alerts and a fake
// desktop; every engine event is recorded.
class SessionFixture : public ::testing::Test, protected PumpedEngineServices {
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

    ScriptedCameraBackend& backend = capture.backend;
    ScriptedAlerts& alerts = capture.alerts;
    FakeWorkspace& workspace = capture.workspace;
    EngineServices services = engineServices();
    std::unique_ptr<NativeEngine> engine;
};

}  // namespace morvi::test
