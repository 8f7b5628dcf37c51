/*
 * Drives a NativeEngine by hand on the fixture's pumped services. make registers recordEvent and
 * throws away whatever the engine sends while it is being built. makeRunning relies on make, then
 * adds camera "a" and starts detection. drain alternates the engine and UI queues and hands back
 * the recorded events. tick moves the engine clock before draining.
 */
#include "session_fixture.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/engine_codes.h"

namespace morvi::test {

namespace {}  // namespace

CameraDevice camera(const std::string& id) {
    CameraDevice device;
    device.uniqueID = id;
    device.localizedName = "Camera " + id;
    return device;
}

std::vector<Event> sessionStart() {
    return {{MORVI_EVENT_STARTUP_STAGE, 1, 0},
            {MORVI_EVENT_STATE, MORVI_STATE_STARTING, 0},
            {MORVI_EVENT_STAGE, 1, 0},
            {MORVI_EVENT_STARTUP_STAGE, 2, 0},
            {MORVI_EVENT_STATE, MORVI_STATE_WAITING_FOR_FRAMES, 0},
            {MORVI_EVENT_CONNECTION_FLAGS, 3, 0},
            {MORVI_EVENT_DEVICE_FLAGS, 1, 0},
            {MORVI_EVENT_INTERRUPTED, -1, 0}};
}

std::vector<Event> sessionStop() {
    return {{MORVI_EVENT_HINT_ACTIVE, 0, 0}, {MORVI_EVENT_TRACKING, 0, 0}};
}

void SessionFixture::SetUp() {
    recordedEvents().clear();
}

void SessionFixture::TearDown() {
    engine.reset();
}

void SessionFixture::make() {
    engine = std::make_unique<NativeEngine>(services);
    engine->setCallback(recordEvent);
    engine->flush();
    recordedEvents().clear();
}

void SessionFixture::makeRunning() {
    make();
    backend.addDevice(camera("a"));
    engine->start(false);
    drain();
    ASSERT_TRUE(backend.running());
}

// Four rounds let work that one queue posts to the other settle. The closing engine run picks up
// what the last UI round posted. std::exchange empties the record, so each call returns only the
// events sent since the previous drain.
std::vector<Event> SessionFixture::drain() {
    for (int round = 0; round < 4; ++round) {
        engineQueue.runPending();
        uiQueue.runPending();
    }
    engineQueue.runPending();
    return std::exchange(recordedEvents(), {});
}

std::vector<Event> SessionFixture::tick() {
    engineQueue.advance(1);
    return drain();
}

}  // namespace morvi::test
