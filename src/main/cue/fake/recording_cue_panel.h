/*
 * A test panel that records each show call and counts cancels behind one mutex, so the records can
 * be written and read from different threads.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cue/native_cue_panel.h"

namespace morvi::cue {

// A cue panel that records what it is asked to do.
class RecordingCuePanel final : public NativeCuePanel {
  public:
    struct Shown {
        std::int32_t style;
        std::int32_t intensity;
        double blur;
        double fade_in_ms;
        double hold_ms;
        double fade_out_ms;
        double revision;
    };

    void show(std::int32_t style, std::int32_t intensity, double blur, double fade_in_ms,
              double hold_ms, double fade_out_ms, double revision) override {
        std::lock_guard lock(mutex_);
        shown_.push_back(Shown{style, intensity, blur, fade_in_ms, hold_ms, fade_out_ms, revision});
    }
    void cancel() override {
        std::lock_guard lock(mutex_);
        ++cancels_;
    }
    // available_ has no setter, so this always answers true.
    bool available() override { return available_; }
    // Atomic rather than under the mutex, so the composited answer can be changed and read without
    // locking.
    bool screen_composited() override { return composited_.load(); }

    // What `screen_composited` answers from now on.
    void set_screen_composited(bool composited) { composited_.store(composited); }

    // Returns a copy taken under the lock, so the caller can inspect it while further shows are
    // recorded.
    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    int cancels() const {
        std::lock_guard lock(mutex_);
        return cancels_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    int cancels_ = 0;
    bool available_ = true;
    std::atomic<bool> composited_{true};
};

}  // namespace morvi::cue
