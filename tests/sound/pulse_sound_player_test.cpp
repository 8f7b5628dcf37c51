/*
 * Tests PulseSoundPlayer on failing input: a server address that cannot exist, and bytes that are
 * not a usable wave. Each play must call its completion exactly once with false. This holds even
 * when a later play replaces it, stop ends it, or the player is destroyed.
 */
#include "sound/pulse_sound_player.h"

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sound/wave_synthesis.h"
#include "support/scoped_environment.h"

namespace morvi {
namespace {

// Points the sound client at a server that does not exist, for this test only.
class NoSoundServerTest : public ::testing::Test {
  private:
    test::ScopedEnvironment server_{"PULSE_SERVER", "unix:/nonexistent/morvi-test/pulse/native"};
};

TEST_F(NoSoundServerTest, PlayReportsNotStarted) {
    PulseSoundPlayer player;
    std::promise<bool> started;
    player.play(makeWave(1), 0.5, [&](bool value) { started.set_value(value); });
    // get blocks until the completion has run, whichever thread runs it.
    EXPECT_FALSE(started.get_future().get());
}

TEST_F(NoSoundServerTest, EveryPlayReportsOnceAlsoWhenReplacedOrStopped) {
    std::atomic<int> reports{0};
    std::atomic<int> starts{0};
    {
        // The player is destroyed at the end of this block, and every play must have been reported
        // by then, before the counts are read.
        PulseSoundPlayer player;
        for (int i = 0; i < 3; ++i) {
            player.play(makeWave(i), 1.0, [&](bool value) {
                ++reports;
                if (value)
                    ++starts;
            });
        }
        player.stop();
        player.play(makeWave(4), 1.0, [&](bool value) {
            ++reports;
            if (value)
                ++starts;
        });
    }
    EXPECT_EQ(reports.load(), 4);
    EXPECT_EQ(starts.load(), 0);
}

TEST(PulseSoundPlayer, DataThatIsNoWaveDoesNotStart) {
    PulseSoundPlayer player;
    bool reported = false;
    // A RIFF tag followed by too few bytes to hold a header.
    player.play(Bytes{'R', 'I', 'F', 'F', 0, 0}, 0.5, [&](bool value) {
        reported = true;
        EXPECT_FALSE(value);
    });
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace morvi
