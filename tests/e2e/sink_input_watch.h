#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gio/gio.h>

namespace morvi::test {

// Watches the sound server named by PULSE_SERVER for playback streams (sink inputs) as `pactl`
// reports them: each new one is listed with `pactl list sink-inputs` at once, so that even a
// short sound is seen with the application that plays it.
class SinkInputWatch {
  public:
    SinkInputWatch();
    ~SinkInputWatch();
    SinkInputWatch(const SinkInputWatch&) = delete;
    SinkInputWatch& operator=(const SinkInputWatch&) = delete;

    // Sink inputs that appeared since the watch began.
    int appeared();
    // Waits until more than `count` have appeared, up to a long while; whether they did.
    bool await_more_than(int count);
    // What `pactl list sink-inputs` said when the last one appeared.
    std::string last_listing();

  private:
    void read_events();

    GSubprocess* subscription_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int appeared_ = 0;
    std::string listing_;
};

}  // namespace morvi::test
