#pragma once

#include <cstdint>
#include <string_view>

namespace morvi::cue {

// The cue log: one time-stamped line per step of a cue, "rev=<revision> <message>". Written
// from the UI thread, fade threads and hide timers at once; each append must stay one whole
// line. The writer decides whether anything is written (diagnostics may be off).
class HintLog {
  public:
    virtual ~HintLog() = default;
    virtual void append(std::uint64_t revision, std::string_view message) = 0;
};

}  // namespace morvi::cue
