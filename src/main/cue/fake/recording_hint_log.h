#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cue/hint_log.h"

namespace morvi::cue {

// A cue log that keeps its lines as "rev=<revision> <message>", without time stamps.
class RecordingHintLog final : public HintLog {
  public:
    void append(std::uint64_t revision, std::string_view message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back("rev=" + std::to_string(revision) + " " + std::string(message));
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace morvi::cue
