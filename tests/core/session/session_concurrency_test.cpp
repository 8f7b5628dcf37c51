// The camera, the desktop and callers on threads of their own, all at once.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/native_engine.h"
#include "support/threaded_engine_services.h"

namespace morvi {
namespace {

// Atomic because count runs on whatever thread the engine calls back from, while the test thread
// reads the total after the joins.
std::atomic<int> gEvents{0};

void count(int32_t, double, double) {
    ++gEvents;
}

// The frame is 64x48 with a row stride of 64*4 = 256 bytes and 12288 bytes, all set to 128: a
// uniform BGRA picture that carries nothing to detect.
BgraFrame greyFrame() {
    return {64, 48, 64 * 4, std::make_shared<const std::vector<std::uint8_t>>(64 * 48 * 4, 128)};
}

TEST(SessionConcurrency, CameraDesktopAndCallersRaceWithoutHanging) {
    // Its alerts are never shown: the only camera is taken without asking.
    test::ThreadedEngineServices threaded;
    ScriptedCameraBackend& backend = threaded.capture.backend;
    FakeWorkspace& workspace = threaded.capture.workspace;
    ThreadQueue& uiQueue = threaded.uiQueue;
    backend.addDevice({"a", "Camera a"});
    NativeEngine engine(threaded.services());
    engine.setCallback(count);
    engine.start(false);
    engine.flush();
    uiQueue.sync([] {});  // the desktop is observed from here on

    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    // The camera thread delivers 1000 frames. It drops the camera on every 7th frame and reports a
    // runtime error on every 97th (i = 0, 97, …, 970, so 11 errors).
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds * 5; ++i) {
            backend.deliver(greyFrame());
            if (i % 7 == 0)
                backend.drop();
            if (i % 97 == 0)
                backend.runtimeError(CameraError{i, "posix"});
        }
    });
    // Each round calls start. start(true) runs at rounds 0, 50, 100 and 150. Pause, snooze,
    // quality and stop are mixed in on their own strides, so they land between the other threads'
    // events.
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            engine.start(i % 50 == 0);
            if (i % 3 == 0)
                engine.pause();
            if (i % 5 == 0)
                engine.snooze(0.001);
            if (i % 11 == 0)
                engine.quality(i % 2 == 0, true);
            if (i % 13 == 0)
                engine.stop();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            workspace.sleep();
            workspace.wake();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Alternates the authorization and answers an access request in two rounds out of
            // three. cameraName must stay non-empty throughout, even while sessions are torn down
            // elsewhere.
            backend.setAuthorization(i % 2 ? CameraAuthorization::NotDetermined
                                           : CameraAuthorization::Authorized);
            backend.answerAccess(i % 3 != 0);
            EXPECT_FALSE(engine.cameraName().empty());
        }
    });
    for (auto& thread : threads)
        thread.join();

    // Every thread has been joined, so this stop is the last call. Whatever order the race took,
    // it must leave the backend not running.
    engine.stop();
    EXPECT_FALSE(backend.running());
    EXPECT_GT(gEvents.load(), 0);
}

}  // namespace
}  // namespace morvi
