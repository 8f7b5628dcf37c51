// Starting detection through the shipped library on a machine without a camera.

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "camera/linux_device_operations.h"
#include "morvi_native.h"

namespace morvi {
namespace {

std::mutex gMutex;
std::condition_variable gChanged;
std::vector<int> gStates;
int gTicks = 0;

void record(int32_t code, double a, double) {
    std::lock_guard lock{gMutex};
    if (code == MORVI_EVENT_STATE)
        gStates.push_back(static_cast<int>(a));
    if (code == MORVI_EVENT_QUEUE_TICK)
        ++gTicks;
    gChanged.notify_all();
}

// Runs the UI thread's loop until `done` holds; only a guard against hanging, not a time limit
// the engine must meet.
template <typename Done>
bool pumpUntil(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds{30};
    while (std::chrono::steady_clock::now() < giveUp) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::unique_lock lock{gMutex};
        if (gChanged.wait_for(lock, std::chrono::milliseconds{20}, done))
            return true;
    }
    return false;
}

TEST(SessionCApi, StartWithoutACameraAsksAndEndsStoppedWhileTheEngineRunsOn) {
    if (!videoNodes("/dev").empty())
        GTEST_SKIP() << "this machine has video nodes";
    morvi_native_register(record);
    morvi_native_start();
    // The choice opens; with no camera and no display it ends without one.
    ASSERT_TRUE(pumpUntil([] {
        return std::find(gStates.begin(), gStates.end(), MORVI_STATE_STOPPED) != gStates.end();
    }));
    {
        std::lock_guard lock{gMutex};
        EXPECT_EQ(gStates, (std::vector<int>{MORVI_STATE_CHOOSING_CAMERA, MORVI_STATE_STOPPED}));
    }
    const int ticks = [] {
        std::lock_guard lock{gMutex};
        return gTicks;
    }();
    EXPECT_TRUE(pumpUntil([ticks] { return gTicks > ticks; }));

    // Stop still answers synchronously.
    morvi_native_stop();
    std::lock_guard lock{gMutex};
    EXPECT_EQ(gStates.back(), MORVI_STATE_STOPPED);
}

}  // namespace
}  // namespace morvi
