#pragma once

#include <vector>

#include "sound/sound_player.h"

namespace morvi {

// A player for tests: records every call and reports `starts` as the outcome of each play.
class RecordingSoundPlayer final : public SoundPlayer {
  public:
    struct Call {
        bool play;  // false: a stop
        Bytes wave;
        double volume = 0;
    };

    void play(const Bytes& wave, double volume, StartReport report) override {
        calls.push_back(Call{true, wave, volume});
        report(starts);
    }
    void stop() override { calls.push_back(Call{false, {}, 0}); }

    bool starts = true;
    std::vector<Call> calls;
};

}  // namespace morvi
