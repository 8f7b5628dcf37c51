#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "preferences/preferences.h"
#include "scheduling/clock.h"
#include "scheduling/serial_queue.h"
#include "sound/sound_player.h"

namespace morvi {

// Renders the sound presets and plays them. Waves are rendered on the sound queue (all five at
// construction, so that a cue normally finds its wave ready); playback happens on the UI queue.
// Every play request and every cancel advances a generation, so only the newest request that
// reaches the UI queue plays.
//
// The queues, clock and player must outlive every piece of work this object posts; destroy it
// only after its queues have stopped.
class NativeAudio {
  public:
    // Start latency in milliseconds from the request, and whether playback started.
    using Completion = std::function<void(double latencyMs, bool started)>;

    NativeAudio(SerialQueue& ui, SerialQueue& preparation, const Clock& clock, SoundPlayer& player);

    NativeAudio(const NativeAudio&) = delete;
    NativeAudio& operator=(const NativeAudio&) = delete;

    // Any thread; returns at once. The completion (may be empty) always runs, also for a
    // request that a newer one or a cancel has made stale.
    void play(std::int64_t preset, double volume, Completion completion);
    // Any thread: drops every request that has not started and stops the current sound.
    void cancel();

  private:
    // Sound queue only.
    std::shared_ptr<const Bytes> wave(int preset);
    void report(const Completion& completion, double requested, bool started) const;

    SerialQueue& ui_;
    SerialQueue& preparation_;
    const Clock& clock_;
    SoundPlayer& player_;
    std::map<int, std::shared_ptr<const Bytes>> waves_;
    std::atomic<std::int64_t> generation_{0};
};

}  // namespace morvi
