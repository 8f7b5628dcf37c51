#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "native/engine_link.h"

namespace morvi::test {

// The engine as the native bridge meets it: one serial queue on its own thread that hands events
// to the registered callback, and a stop that waits for that queue, as the real one does.
class FakeEngine {
  public:
    FakeEngine();
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    EngineLink link();

    // Queues one event for the engine thread.
    void send(std::int32_t code, double a, double b = 0);
    // Queues work for the engine thread.
    void run(std::function<void()> work);
    // Returns once the engine thread has run everything queued before.
    void settle();
    // Runs on the engine thread inside the stop, after its closing events.
    std::function<void()> during_stop;

    int stops() const;

  private:
    void deliver(std::int32_t code, double a, double b);
    void loop();

    NativeCallback callback_ = nullptr;  // set on the test thread before any event is queued
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool closing_ = false;
    int stops_ = 0;
    std::thread thread_;
};

}  // namespace morvi::test
