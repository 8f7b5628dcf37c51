#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "sound/sound_player.h"
#include "sound/wav_format.h"

namespace morvi {

// Plays through the PulseAudio simple API on a thread of its own, so that neither connecting
// nor the blocking writes ever hold up the caller. With no reachable sound server a play
// reports "not started". Volume is applied to the samples.
class PulseSoundPlayer final : public SoundPlayer {
  public:
    PulseSoundPlayer();
    // Ends the current sound and waits for the player thread.
    ~PulseSoundPlayer() override;

    PulseSoundPlayer(const PulseSoundPlayer&) = delete;
    PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

    void play(const Bytes& wave, double volume, StartReport report) override;
    void stop() override;

  private:
    struct Request {
        PcmClip clip;
        StartReport report;
    };

    void run();
    void playClip(const Request& request, std::uint64_t ticket);
    bool current(std::uint64_t ticket);
    // Replaces the waiting request (which then reports "not started") and ends the sound that
    // is playing.
    void supersede(std::optional<Request> next);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    // Advanced by every play and stop; a sound whose ticket is no longer current ends.
    std::uint64_t ticket_ = 0;
    bool quit_ = false;
    std::thread worker_;
};

}  // namespace morvi
