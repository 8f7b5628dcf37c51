/*
 * Drives a real NativeEngine on simulated cameras for tests. SetUp empties the shared event record
 * and points capture services at the simulated backend. start builds the engine with recordEvent
 * as its callback and pumps until the start has an outcome. After that, pumpUntil and tick move
 * the queues, which the test owns, forward. pumpUntil runs each queue's pending work in real time
 * and drains the record into its result, while tick advances the engine queue by one step and
 * returns only that step's events. The free helpers count the process's open descriptors and
 * search event lists.
 */
#include "simulated_engine_fixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "base/engine_codes.h"

namespace morvi::test {

void SimulatedEngineFixture::SetUp() {
    // The record is reached through a function and outlives each test, so it is emptied before the
    // engine can add to it.
    recordedEvents().clear();
    // The getter captures this, so the engine reaches the simulated backend, alerts and workspace
    // only while the fixture lives.
    services.capture = [this]() -> CaptureServices& { return simulatedCapture; };
}

void SimulatedEngineFixture::TearDown() {
    // Destroys the engine while the cameras, backend and services it was built over are still
    // alive.
    engine.reset();
}

std::vector<Event> SimulatedEngineFixture::start(bool detail) {
    engine = std::make_unique<NativeEngine>(services);
    engine->setCallback(recordEvent);
    engine->quality(detail, false);
    engine->start(false);
    // Stops at whichever of the three start outcomes comes first, so a failed start or a missing
    // camera returns its events instead of waiting out the deadline.
    return pumpUntil([](const std::vector<Event>& events) {
        return contains(events, {MORVI_EVENT_STATE, MORVI_STATE_WAITING_FOR_FRAMES, 0}) ||
               contains(events, {MORVI_EVENT_STATE, MORVI_STATE_START_FAILED, 0}) ||
               contains(events, {MORVI_EVENT_STATE, MORVI_STATE_CAMERA_UNAVAILABLE, 0});
    });
}

std::vector<Event> SimulatedEngineFixture::pumpUntil(
    const std::function<bool(const std::vector<Event>&)>& done) {
    std::vector<Event> seen;
    // Only a hang runs out of it: the models load and the first frames come in seconds, later on
    // a busy machine under the sanitizers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{60};
    while (std::chrono::steady_clock::now() < deadline) {
        engineQueue.runPending();
        uiQueue.runPending();
        previewQueue.runPending();
        soundQueue.runPending();
        // Takes the recorded events and leaves the record empty, so each event lands in seen
        // exactly once.
        auto events = std::exchange(recordedEvents(), {});
        seen.insert(seen.end(), events.begin(), events.end());
        // done is given every event since the call, not just this pass's, so a condition can be
        // met across several passes.
        if (done(seen))
            break;
        // The short sleep lets the capture thread deliver frames in real time between passes.
        std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    return seen;
}

std::vector<Event> SimulatedEngineFixture::untilState(int state) {
    return pumpUntil([state](const std::vector<Event>& events) {
        return contains(events, {MORVI_EVENT_STATE, static_cast<double>(state), 0});
    });
}

std::vector<Event> SimulatedEngineFixture::tick() {
    // Moves the engine queue's time on by one step, which the watchdog tests count as a second;
    // the preview and sound queues are not run here.
    engineQueue.advance(1);
    uiQueue.runPending();
    engineQueue.runPending();
    return std::exchange(recordedEvents(), {});
}

int openDescriptors() {
    int count = 0;
    // Each entry under /proc/self/fd is one open descriptor, so this works only where Linux's proc
    // filesystem is mounted.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator{"/proc/self/fd"})
        ++count;
    return count;
}

bool contains(const std::vector<Event>& events, const Event& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

bool containsRun(const std::vector<Event>& events, const std::vector<Event>& sequence) {
    // std::search returns events.end() when the run is absent; an empty sequence matches at the
    // front, so it counts as found unless events is empty too.
    return std::search(events.begin(), events.end(), sequence.begin(), sequence.end()) !=
           events.end();
}

}  // namespace morvi::test
