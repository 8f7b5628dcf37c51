/*
 * Tests SoundCues, which takes engine requests to play cues or change sound settings, stores the
 * settings in memory preferences and plays through NativeAudio. Three queues on one fake clock
 * stand for the engine, UI and sound threads. runQueues runs them in the order sound, UI, engine,
 * so a result posted back to the engine arrives in the same pass. The tests cover previews, the
 * limiting of stored settings, silencing a waiting cue and reporting a failed playback.
 */
#include "sound/sound_cues.h"

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/engine_keys.h"
#include "preferences/memory_preferences.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "sound/recording_sound_player.h"
#include "sound/wave_synthesis.h"
#include "support/engine_events.h"

namespace morvi {
namespace {

// Packs the three fields into a tuple so two settings compare, and print, as one value.
auto fields(const SoundPreferences& p) {
    return std::make_tuple(p.enabled, p.preset, p.volume);
}

using test::Event;

class SoundCuesTest : public ::testing::Test {
  protected:
    SoundCues makeCues(SoundPreferences stored = {}) {
        return SoundCues(stored, preferences, engine, audio,
                         [this](EngineEvent event, double a, double b) {
                             // Every engine event must arrive while the engine queue is current;
                             // any other thread fails the test.
                             ASSERT_TRUE(engine.isCurrent());
                             events.push_back({static_cast<int>(event), a, b});
                         });
    }
    void runQueues() {
        sound.runPending();
        ui.runPending();
        engine.runPending();
    }
    // Reads back what was last written under kSoundKey; an empty result means nothing was stored.
    std::optional<SoundPreferences> stored() const {
        const auto data = preferences.getData(kSoundKey);
        if (!data)
            return std::nullopt;
        return SoundPreferences::decode(std::string(data->begin(), data->end()));
    }

    MemoryPreferences preferences;
    FakeClock clock;
    PumpedQueue engine{clock};
    PumpedQueue ui{clock};
    PumpedQueue sound{clock};
    RecordingSoundPlayer player;
    NativeAudio audio{ui, sound, clock, player};
    std::vector<Event> events;
};

TEST_F(SoundCuesTest, PreviewPlaysWhileSoundsAreOffAndChangesNothing) {
    SoundCues cues = makeCues();
    // The request event is sent during this call, before any queue runs.
    engine.sync([&] { cues.configureSound(true, 2, 0.8, true); });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, static_cast<int>(EngineEvent::SoundRequest));

    clock.advance(0.04);
    runQueues();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, static_cast<int>(EngineEvent::SoundStart));
    // 40 ms of latency matches the 0.04 s the clock advanced, and b = 1 means playback started.
    EXPECT_NEAR(events[1].a, 40, 1e-6);
    EXPECT_EQ(events[1].b, 1);
    ASSERT_FALSE(player.calls.empty());
    EXPECT_EQ(player.calls.back().wave, makeWave(2));
    EXPECT_EQ(player.calls.back().volume, 0.8);

    // A preview leaves the settings at their defaults and writes nothing to preferences.
    EXPECT_EQ(fields(cues.soundPreferences()), fields(SoundPreferences{}));
    EXPECT_EQ(preferences.writeCount(), 0);
}

TEST_F(SoundCuesTest, StoredSettingsAreLimited) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        bool enabled;
        std::int64_t preset;
        double volume;
        SoundPreferences expected;
    };
    // The settings in effect before each change: on, preset 2, volume 0.6.
    const SoundPreferences before{true, 2, 0.6};
    // Example: preset 9 and volume 1.7 become 4 and 1.0, while NaN or either infinity keeps the
    // earlier 0.6.
    const Case cases[] = {
        {true, 3, 0.25, {true, 3, 0.25}},
        {true, 9, 1.7, {true, 4, 1.0}},
        {false, -2, -0.3, {false, 0, 0.0}},
        // A volume that is not a number keeps the user's volume.
        {true, 1, kNaN, {true, 1, 0.6}},
        {true, 1, kInf, {true, 1, 0.6}},
        {false, 1, -kInf, {false, 1, 0.6}},
    };
    for (const Case& c : cases) {
        SoundCues cues = makeCues(before);
        cues.configureSound(c.enabled, c.preset, c.volume, false);
        EXPECT_EQ(fields(cues.soundPreferences()), fields(c.expected))
            << c.preset << " " << c.volume;
        ASSERT_TRUE(stored().has_value());
        EXPECT_EQ(fields(*stored()), fields(c.expected)) << c.preset << " " << c.volume;
    }
}

TEST_F(SoundCuesTest, SwitchingSoundsOffSilencesAWaitingCue) {
    SoundCues cues = makeCues({true, 1, 0.5});
    engine.sync([&] {
        // The cue is queued and sounds are switched off in the same engine turn, before audio has
        // run.
        cues.playCue(1, 0.5);
        cues.configureSound(false, 1, 0.5, false);
    });
    runQueues();

    // Any calls the player received are stops only.
    for (const auto& call : player.calls)
        EXPECT_FALSE(call.play);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, static_cast<int>(EngineEvent::SoundStart));
    EXPECT_EQ(events[1].b, 0);
}

TEST_F(SoundCuesTest, PreviewWithABrokenVolumePlaysAtTheUsersVolume) {
    SoundCues cues = makeCues({false, 1, 0.6});
    engine.sync(
        [&] { cues.configureSound(true, 3, std::numeric_limits<double>::quiet_NaN(), true); });
    runQueues();
    ASSERT_FALSE(player.calls.empty());
    // The NaN volume falls back to the stored 0.6, even though sounds were stored as off.
    EXPECT_EQ(player.calls.back().volume, 0.6);
}

TEST_F(SoundCuesTest, APlaybackThatFailsIsReportedOnTheEngineQueue) {
    player.starts = false;
    SoundCues cues = makeCues({true, 0, 0.5});
    engine.sync([&] { cues.playCue(0, 0.5); });
    sound.runPending();
    ui.runPending();
    // Only the request event is there after the sound and UI queues have run, because the failed
    // start is posted to the engine queue.
    ASSERT_EQ(events.size(), 1u);

    engine.runPending();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, static_cast<int>(EngineEvent::SoundStart));
    EXPECT_EQ(events[1].b, 0);
}

}  // namespace
}  // namespace morvi
