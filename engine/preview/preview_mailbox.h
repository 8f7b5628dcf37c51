#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace morvi {

// The exchange between the page's polls and the preview encoder. A poll holds a one-second
// lease; frames are encoded only while it is live, at most one at a time and at most 24 a
// second. Every lease that starts afresh or ends raises the generation, which voids the encodes
// still in flight, so nothing from an earlier lease is ever served. Times are uptime seconds.
//
// Safe from any thread: every operation holds the lock for its whole body.
class PreviewMailbox {
  public:
    // The widest preview picture, in pixels, and its JPEG quality.
    static constexpr int maxWidth = 640;
    static constexpr double jpegQuality = 0.72;

    // Enabled: renews the lease and returns the stored frame while it is fresh, else "{}".
    // Disabled: ends the lease and returns "{}".
    std::string read(bool enabled, double now);
    // A ticket for an encode that may start now, or none.
    std::optional<std::uint64_t> reserve(double now);
    // Ends the encode of `ticket`; its frame (none when the encode failed) is stored only while
    // its lease is still live and it is not too old.
    void complete(std::uint64_t ticket, std::optional<std::string> frame, double sourceTime,
                  double now);

  private:
    std::mutex lock_;
    double until_ = 0;
    std::uint64_t generation_ = 0;
    bool busy_ = false;
    double lastStarted_ = -std::numeric_limits<double>::infinity();
    double frameAt_ = 0;
    std::string frame_ = "{}";
};

}  // namespace morvi
