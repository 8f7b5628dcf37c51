/*
 * Implements the fixture's steps. SetUp empties the shared event record, and start builds a fresh
 * engine and begins detection on the engine queue. deliver runs one capture on that queue, and
 * drain pumps every queue and hands back the events recorded meanwhile.
 */
#include "engine_fixture.h"

#include <utility>

namespace morvi::test {

void EngineFixture::SetUp() {
    recordedEvents().clear();
}

void EngineFixture::TearDown() {
    engine.reset();
}

void EngineFixture::start(double began) {
    engine = std::make_unique<NativeEngine>(services);
    engine->setCallback(recordEvent);
    engineQueue.sync([&] { NativeEngineTestAccess::startDetection(*engine, began); });
    drain();
}

std::vector<Event> EngineFixture::deliver(const BgraFrame& frame) {
    engineQueue.sync([&] { engine->captureOutput(frame, clock.monotonicSeconds()); });
    return drain();
}

std::vector<Event> EngineFixture::drain() {
    // Four rounds let work that one queue posts to another settle, and a final engine pass runs
    // what the last round posted.
    for (int round = 0; round < 4; ++round) {
        engineQueue.runPending();
        soundQueue.runPending();
        uiQueue.runPending();
        previewQueue.runPending();
    }
    engineQueue.runPending();
    return std::exchange(recordedEvents(), {});
}

}  // namespace morvi::test
