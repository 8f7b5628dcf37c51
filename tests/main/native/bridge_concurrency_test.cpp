#include <atomic>
#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "native/native_bridge.h"

namespace morvi {
namespace {

using test::Bridge;

// The engine reports the approach flag on and off and changes state as fast as it can while the
// UI thread runs cue requests and then stops detection: nothing races, and no cue is requested
// once the stop has returned.
TEST_F(Bridge, StoppingWhileTheEngineRacesTheApproachFlagRequestsNoCueAfterwards) {
    for (int round = 0; round < 40; ++round) {
        start_detection();
        std::atomic<bool> hammering{true};
        std::atomic<int> bursts{0};
        std::function<void()> burst = [&] {
            ++bursts;
            for (int i = 0; i < 20; ++i) {
                native_bridge::receive(20, 1, 0);
                native_bridge::receive(1, 0.1, 1);
                native_bridge::receive(21, i % 2, i % 4);
                native_bridge::receive(20, 0, 0);
                native_bridge::receive(3, i % 3 == 0 ? 9 : 2, 0);
                native_bridge::receive(20, 1, 0);
                native_bridge::receive(22, i, 0);
                native_bridge::receive(33, i % 8, 2);
            }
            if (hammering) {
                engine.run(burst);
            }
        };
        engine.run(burst);
        // Cues requested while the engine is in full flow, then the stop in the middle of it.
        while (bursts < 3) {
            host.pump();
        }
        native_bridge::stop(host);
        const std::size_t before_stop = cue_requests.size();
        hammering = false;
        // A burst that saw the flag still set has queued one more, which then ends it.
        engine.settle();
        engine.settle();
        host.pump();
        EXPECT_EQ(cue_requests.size(), before_stop) << "round " << round;
        EXPECT_FALSE(native().hint_active.load());
        EXPECT_EQ(status_line(), "Status: bereit");
    }
    EXPECT_EQ(engine.stops(), 40);
}

}  // namespace
}  // namespace morvi
