#include "preview/preview_mailbox.h"

#include <utility>

namespace morvi {

namespace {

constexpr double kLease = 1.0;
constexpr double kSpacing = 1.0 / 24.0;
// A frame that took this long from capture to encoded is too late to show.
constexpr double kLatest = 0.75;
constexpr double kServedFor = 2.0;
constexpr const char* kNoFrame = "{}";

}  // namespace

std::string PreviewMailbox::read(bool enabled, double now) {
    std::lock_guard guard(lock_);
    if (!enabled) {
        until_ = 0;
        ++generation_;
        frame_ = kNoFrame;
        return kNoFrame;
    }
    if (now >= until_) {
        // A new lease never serves a frame from before it.
        ++generation_;
        frame_ = kNoFrame;
    }
    until_ = now + kLease;
    return now - frameAt_ < kServedFor ? frame_ : kNoFrame;
}

std::optional<std::uint64_t> PreviewMailbox::reserve(double now) {
    std::lock_guard guard(lock_);
    if (now >= until_ || busy_ || now - lastStarted_ < kSpacing)
        return std::nullopt;
    busy_ = true;
    lastStarted_ = now;
    return generation_;
}

void PreviewMailbox::complete(std::uint64_t ticket, std::optional<std::string> frame,
                              double sourceTime, double now) {
    std::lock_guard guard(lock_);
    busy_ = false;
    if (ticket != generation_ || !(now < until_) || !(now - sourceTime < kLatest) || !frame)
        return;
    frame_ = std::move(*frame);
    frameAt_ = sourceTime;
}

}  // namespace morvi
