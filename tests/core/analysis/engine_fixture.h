#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "core/native_engine.h"
#include "engine_test_access.h"
#include "scripted_detector.h"
#include "support/engine_events.h"
#include "support/observations.h"
#include "support/pumped_engine_services.h"

namespace morvi {

namespace test {

// Drives a NativeEngine on pumped queues, a fake clock, a scripted detector and fake capture
// services; records every engine event.
class EngineFixture : public ::testing::Test, protected PumpedEngineServices {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the engine (after the test has set preferences) and starts detection at `began`.
    void start(double began);
    // Delivers a frame arriving now on the engine queue and returns the events it caused.
    std::vector<Event> deliver(const BgraFrame& frame);
    std::vector<Event> deliver() { return deliver(greyFrame(640, 480)); }
    // Runs every queue until nothing is left, and returns the events sent meanwhile.
    std::vector<Event> drain();

    std::deque<test::DetectorStep> steps;
    EngineServices services =
        engineServices([this] { return std::make_unique<ScriptedDetector>(steps); });
    std::unique_ptr<NativeEngine> engine;
};

}  // namespace test
}  // namespace morvi
