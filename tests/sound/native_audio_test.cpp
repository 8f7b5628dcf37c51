/*
 * Tests NativeAudio with a fake clock, two hand-pumped queues standing for the UI and sound
 * threads, and a player that records its calls. Each test requests plays and then runs both
 * queues. It checks the player's calls and each completion, which reports a latency in
 * milliseconds and whether playback started. The cases cover a second request replacing one that
 * has not run yet, cancelling, the limiting of preset and volume, and a player that fails to
 * start.
 */
#include "sound/native_audio.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "sound/recording_sound_player.h"
#include "sound/wave_synthesis.h"

namespace morvi {
namespace {

struct Report {
    double latencyMs;
    bool started;
};

class NativeAudioTest : public ::testing::Test {
  protected:
    // The completion holds a reference to the vector, so the vector must outlive every play still
    // pending.
    NativeAudio::Completion recordInto(std::vector<Report>& reports) {
        return [&reports](double latencyMs, bool started) {
            reports.push_back({latencyMs, started});
        };
    }
    void runQueues() {
        sound.runPending();
        ui.runPending();
    }

    FakeClock clock;
    PumpedQueue ui{clock};
    PumpedQueue sound{clock};
    RecordingSoundPlayer player;
    NativeAudio audio{ui, sound, clock, player};
};

TEST_F(NativeAudioTest, OfTwoPlaysBeforeTheUiQueueRunsOnlyTheSecondPlays) {
    std::vector<Report> first;
    std::vector<Report> second;
    audio.play(0, 0.5, recordInto(first));
    audio.play(3, 0.7, recordInto(second));
    // 25 ms pass between the requests and the queues running, and this appears below as the second
    // play's 25 ms latency.
    clock.advance(0.025);
    runQueues();

    ASSERT_EQ(player.calls.size(), 2u);
    // The player is first told to stop and then plays only the second wave, while the first
    // request reports that it did not start.
    EXPECT_FALSE(player.calls[0].play);
    EXPECT_TRUE(player.calls[1].play);
    EXPECT_EQ(player.calls[1].wave, makeWave(3));
    EXPECT_EQ(player.calls[1].volume, 0.7);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].started);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0].started);
    EXPECT_NEAR(second[0].latencyMs, 25, 1e-6);
}

TEST_F(NativeAudioTest, CancelDropsWaitingRequestsAndStopsTheSound) {
    std::vector<Report> reports;
    audio.play(2, 0.5, recordInto(reports));
    audio.cancel();
    runQueues();

    ASSERT_EQ(player.calls.size(), 1u);
    EXPECT_FALSE(player.calls[0].play);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].started);

    // A later request plays as usual.
    audio.play(2, 0.5, recordInto(reports));
    runQueues();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].started);
}

TEST_F(NativeAudioTest, PresetAndVolumeAreLimitedBeforePlaying) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::int64_t preset;
        double volume;
        int playedPreset;
        double playedVolume;
    };
    // Each case maps out-of-range input to a limit: preset 9 becomes 4 and volume 1.5 becomes 1.0,
    // while -1 and -0.5 become 0 and 0.0.
    const Case cases[] = {
        {9, 1.5, 4, 1.0},
        {-1, -0.5, 0, 0.0},
        {2, kInf, 2, 1.0},
        {2, -kInf, 2, 0.0},
        // A broken number never plays at full volume.
        {2, kNaN, 2, 0.0},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty record, so calls[0] is the stop and calls[1] is this
        // case's play.
        player.calls.clear();
        // A null completion is accepted.
        audio.play(c.preset, c.volume, nullptr);
        runQueues();
        ASSERT_EQ(player.calls.size(), 2u);
        EXPECT_EQ(player.calls[1].wave, makeWave(c.playedPreset)) << c.preset;
        EXPECT_EQ(player.calls[1].volume, c.playedVolume) << c.volume;
    }
}

TEST_F(NativeAudioTest, APlaybackThatDoesNotStartIsReported) {
    // The recording player now reports every play as not started.
    player.starts = false;
    std::vector<Report> reports;
    audio.play(1, 0.4, recordInto(reports));
    runQueues();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].started);
}

}  // namespace
}  // namespace morvi
