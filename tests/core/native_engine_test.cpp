/*
 * Tests NativeEngine's settings, lifecycle events and stored preferences on pumped queues. Events
 * are recorded only after setCallback. delivered runs pending engine-queue work before taking the
 * events, so a test can tell events sent during a call, read straight from gEvents, from those
 * posted to the queue. make flushes once, so the review record is already saved and write counts
 * show only the settings under test.
 */
#include "core/native_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "review/review_store.h"
#include "support/engine_events.h"
#include "support/pumped_engine_services.h"

namespace morvi {
namespace {

using test::Event;

// The shared list that record appends to; SetUp empties it before each test.
std::vector<Event>& gEvents = test::recordedEvents();
constexpr auto record = test::recordEvent;

// What a detection reset sends: cue condition off, tracking fine, the new configuration.
std::vector<Event> reset(double mode, double radius) {
    // The three events every detection reset sends, with the mode and the radius it reports.
    return {{MORVI_EVENT_HINT_ACTIVE, 0, 0},
            {MORVI_EVENT_TRACKING, 0, 0},
            {MORVI_EVENT_DETECTION_CONFIG, mode, radius}};
}

class NativeEngineTest : public ::testing::Test, protected test::PumpedEngineServices {
  protected:
    void SetUp() override { gEvents.clear(); }

    // An engine with the callback registered and nothing reported yet. Its review record is
    // already saved, so that counting writes shows the settings' own.
    std::unique_ptr<NativeEngine> make() {
        auto engine = std::make_unique<NativeEngine>(services);
        engine->setCallback(record);
        engine->flush();
        return engine;
    }

    std::vector<Event> delivered() {
        engineQueue.runPending();
        return std::exchange(gEvents, {});
    }

    EngineServices services = engineServices();
};

TEST_F(NativeEngineTest, StartsWithTheDefaultsOnEmptyPreferences) {
    auto engine = make();
    EXPECT_EQ(engine->detectionSettingsJSON(), R"({"mode":"mouth","speed":1})");
    EXPECT_EQ(engine->soundJSON(), R"({"enabled":false,"preset":1,"volume":0.35})");
    EXPECT_EQ(engine->cameraName(), "Noch keine Kamera gew\xC3\xA4hlt");
    EXPECT_TRUE(delivered().empty());
}

TEST_F(NativeEngineTest, StartsFromTheStoredSettings) {
    const std::string sound = R"({"enabled":true,"preset":0,"volume":1})";
    preferences.set("morvi.native.detection-mode.v1", std::int64_t{1});
    preferences.set("morvi.native.reaction-speed.v1", std::int64_t{2});
    preferences.set("morvi.native.reaction-speed.migrated.v2", true);
    preferences.set("morvi.native.sound.v1", Bytes(sound.begin(), sound.end()));
    auto engine = make();
    EXPECT_EQ(engine->detectionSettingsJSON(), R"({"mode":"face","speed":2})");
    EXPECT_EQ(engine->soundJSON(), R"({"enabled":true,"preset":0,"volume":1.0})");
}

TEST_F(NativeEngineTest, SensitivityIsClampedAndAlwaysResetsDetection) {
    auto engine = make();
    struct Case {
        double radius;
        double stored;
    };
    // 0.05 is raised to 0.15, 0.9 lowered to 0.5 and -1 raised to 0.15. Repeating 0.2 still
    // resets.
    for (const Case c : {Case{0.05, 0.15}, Case{0.9, 0.5}, Case{0.2, 0.2}, Case{0.2, 0.2},
                         Case{0.15, 0.15}, Case{-1, 0.15}}) {
        engine->sensitivity(c.radius);
        EXPECT_EQ(delivered(), reset(0, c.stored)) << c.radius;
    }
}

TEST_F(NativeEngineTest, NonFiniteSensitivityChangesNothing) {
    auto engine = make();
    const double kInf = std::numeric_limits<double>::infinity();
    // NaN and both infinities are turned away before any reset, so nothing is sent.
    for (const double radius : {std::nan(""), kInf, -kInf}) {
        engine->sensitivity(radius);
        EXPECT_TRUE(delivered().empty()) << radius;
    }
    // The radius is still the initial 0.3, scaled down for face mode.
    engine->setDetectionMode(DetectionMode::face);
    // 0.3 / 7.5 = 0.04.
    EXPECT_EQ(delivered(), reset(1, 0.3 / 7.5));
}

TEST_F(NativeEngineTest, ModeChangeIsStoredAndDeliveredBeforeTheCallReturns) {
    auto engine = make();
    const int writes = preferences.writeCount();
    // Choosing the current mode sends and writes nothing.
    engine->setDetectionMode(DetectionMode::mouth);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(preferences.writeCount(), writes);

    engine->setDetectionMode(DetectionMode::face);
    // Read from gEvents without running the queue: the reset arrives before setDetectionMode
    // returns.
    EXPECT_EQ(std::exchange(gEvents, {}), reset(1, 0.3 / 7.5));
    EXPECT_EQ(preferences.getInteger("morvi.native.detection-mode.v1"), 1);
    EXPECT_EQ(engine->detectionSettingsJSON(), R"({"mode":"face","speed":1})");

    // A second engine on the same preferences starts in face mode.
    engine.reset();
    // make builds a second engine on the same preferences.
    EXPECT_EQ(make()->detectionSettingsJSON(), R"({"mode":"face","speed":1})");
}

TEST_F(NativeEngineTest, ReactionSpeedStoresTheSpeedButNeverTheDelay) {
    auto engine = make();
    const int writes = preferences.writeCount();
    // Balanced with no delay matches the current settings, so nothing is sent or written.
    engine->setReactionSpeed(ReactionSpeed::balanced, 0);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(preferences.writeCount(), writes);

    // Only the delay differs: detection resets and the unchanged speed is written again.
    engine->setReactionSpeed(ReactionSpeed::balanced, 2.5);
    EXPECT_EQ(std::exchange(gEvents, {}), reset(0, 0.3));
    // One write for the speed key; the delay is never stored.
    EXPECT_EQ(preferences.writeCount(), writes + 1);
    EXPECT_EQ(preferences.getInteger("morvi.native.reaction-speed.v1"), 1);

    engine->setReactionSpeed(ReactionSpeed::patient, 2.5);
    EXPECT_EQ(std::exchange(gEvents, {}), reset(0, 0.3));
    EXPECT_EQ(preferences.writeCount(), writes + 2);
    EXPECT_EQ(preferences.getInteger("morvi.native.reaction-speed.v1"), 2);
    EXPECT_EQ(engine->detectionSettingsJSON(), R"({"mode":"mouth","speed":2})");
}

TEST_F(NativeEngineTest, QualityWritesBothKeysEvenWhenUnchanged) {
    auto engine = make();
    const int writes = preferences.writeCount();
    // Each call writes both keys even when nothing changes: writes + 2 after the first call,
    // writes + 4 after the second.
    for (int call = 1; call <= 2; ++call) {
        engine->quality(true, false);
        // The writes run on the engine queue, so it is run before counting.
        engineQueue.runPending();
        EXPECT_EQ(preferences.writeCount(), writes + 2 * call);
        EXPECT_EQ(preferences.getBool("morvi.native.detail.v1"), true);
        EXPECT_EQ(preferences.getBool("morvi.native.fallback.v1"), false);
    }
}

TEST_F(NativeEngineTest, StopDeliversItsClosingEventsBeforeReturning) {
    auto engine = make();
    // stop delivers its events before returning, without the queue being run.
    engine->stop();
    EXPECT_EQ(std::exchange(gEvents, {}),
              (std::vector<Event>{{MORVI_EVENT_HINT_ACTIVE, 0, 0},
                                  {MORVI_EVENT_TRACKING, 0, 0},
                                  {MORVI_EVENT_STATE, MORVI_STATE_STOPPED, 0}}));
}

TEST_F(NativeEngineTest, PauseSendsTheStopEventsThenPaused) {
    auto engine = make();
    engine->pause();
    // pause only posts its work; nothing arrives until the queue runs.
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(delivered(), (std::vector<Event>{{MORVI_EVENT_HINT_ACTIVE, 0, 0},
                                               {MORVI_EVENT_TRACKING, 0, 0},
                                               {MORVI_EVENT_STATE, MORVI_STATE_PAUSED, 0}}));
}

TEST_F(NativeEngineTest, EventsBeforeTheCallbackTakesEffectAreDropped) {
    NativeEngine engine(services);
    // Sent before the callback is set, so dropped; only the 0.4 reset arrives.
    engine.sensitivity(0.2);
    engine.setCallback(record);
    engine.sensitivity(0.4);
    EXPECT_EQ(delivered(), reset(0, 0.4));
}

TEST_F(NativeEngineTest, WatchdogTicksOnceASecond) {
    auto engine = make();
    const auto ticks = [this] {
        const auto events = delivered();
        return std::count_if(events.begin(), events.end(), [](const Event& event) {
            return event.code == MORVI_EVENT_QUEUE_TICK;
        });
    };
    // Half a second gives no tick, a full second one, and three more seconds three more.
    engineQueue.advance(0.5);
    EXPECT_EQ(ticks(), 0);
    engineQueue.advance(0.5);
    EXPECT_EQ(ticks(), 1);
    engineQueue.advance(3);
    EXPECT_EQ(ticks(), 3);
}

TEST_F(NativeEngineTest, FlushSavesTheReviewStatistics) {
    NativeEngine engine(services);
    // Built without make, so no review record has been saved yet.
    EXPECT_FALSE(preferences.contains(ReviewStore::key));
    engine.flush();
    EXPECT_TRUE(preferences.getData(ReviewStore::key));
    const auto payload = nlohmann::json::parse(engine.reviewJSON());
    // The payload's day is the clock's current wall date.
    EXPECT_EQ(payload.at("today"), ReviewStore::dayKey(clock.wallNow()));
    EXPECT_EQ(payload.at("days"), nlohmann::json::object());
}

}  // namespace
}  // namespace morvi
