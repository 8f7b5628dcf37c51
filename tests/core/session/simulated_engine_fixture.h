#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "camera/scripted_alerts.h"
#include "camera/v4l2_camera_backend.h"
#include "core/native_engine.h"
#include "desktop/fake_workspace.h"
#include "support/engine_events.h"
#include "support/pumped_engine_services.h"
#include "support/simulated_camera/simulated_camera.h"

namespace morvi::test {

// The real engine with the real V4L2 code on simulated cameras: the queues are pumped by the
// test and the watchdog follows a fake clock, while the cameras deliver their pictures in real
// time on the capture thread. Every engine event is recorded.
class SimulatedEngineFixture : public ::testing::Test, protected PumpedEngineServices {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the engine with the detail setting and starts detection; the events so far.
    std::vector<Event> start(bool detail = true);
    // Pumps the queues, in real time, until `done` holds for the events seen meanwhile or ten
    // seconds pass; those events.
    std::vector<Event> pumpUntil(const std::function<bool(const std::vector<Event>&)>& done);
    std::vector<Event> untilState(int state);
    // One watchdog tick; its events.
    std::vector<Event> tick();

    std::shared_ptr<SimulatedCameras> cameras = std::make_shared<SimulatedCameras>();
    V4l2CameraBackend backend{cameras};
    ScriptedAlerts alerts;
    FakeWorkspace workspace;
    CaptureServices simulatedCapture{backend, alerts, workspace};
    EngineServices services = engineServices();
    std::unique_ptr<NativeEngine> engine;
};

// Descriptors this process holds open now.
int openDescriptors();

bool contains(const std::vector<Event>& events, const Event& event);
// Whether `sequence` appears in `events` in this order, one right after the other.
bool containsRun(const std::vector<Event>& events, const std::vector<Event>& sequence);

}  // namespace morvi::test
