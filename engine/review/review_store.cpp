#include "review/review_store.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/log.h"
#include "review/local_calendar.h"
#include "review/review_history.h"

namespace morvi {

namespace {

constexpr double kMaxGapSeconds = 1.0;
constexpr double kSaveIntervalSeconds = 5.0;

// The first "<key>.unreadable-<n>" that holds nothing yet.
std::string freeAsideKey(const Preferences& defaults) {
    const std::string base = std::string(ReviewStore::key) + ".unreadable-";
    for (int n = 1;; ++n) {
        std::string candidate = base + std::to_string(n);
        if (!defaults.contains(candidate))
            return candidate;
    }
}

}  // namespace

ReviewStore::ReviewStore(Preferences& defaults) : defaults_(defaults) {
    auto stored = defaults_.get(key);
    if (!stored)
        return;
    ReviewHistory history = readReviewHistory(*stored);
    days_ = std::move(history.days);
    if (!history.problem)
        return;
    // The next save replaces the stored value, so the whole of it is kept under a key of its own
    // first: a later version or a person can still recover what could not be read here.
    const std::string asideKey = freeAsideKey(defaults_);
    log_warning("review statistics cannot be read whole (" + *history.problem + "); " +
                std::to_string(days_.size()) +
                " readable day(s) kept, the stored value is kept as \"" + asideKey + "\"");
    unsavedAside_ = Aside{asideKey, std::move(*stored)};
    keepAside();
}

bool ReviewStore::keepAside() {
    if (!unsavedAside_)
        return true;
    if (!defaults_.set(unsavedAside_->key, unsavedAside_->value))
        return false;
    unsavedAside_.reset();
    return true;
}

void ReviewStore::sample(double now, Clock::WallTime date, bool valid, bool quiet, bool moment) {
    const LocalTime local = localTime(date);
    const std::string day = formatDay(local.date);

    if (moment) {
        days_[day].countMoment(local.hour);
        quietSeconds_ = 0;
    }

    if (valid) {
        ReviewDay& record = days_[day];
        double longest = 0;
        // Written so that a NaN time never counts.
        const bool continues = previous_ && previous_->day == day && previous_->time <= now &&
                               now - previous_->time <= kMaxGapSeconds;
        if (continues) {
            const double gap = now - previous_->time;
            record.observedSeconds += gap;
            if (quiet && previous_->quiet) {
                quietSeconds_ += gap;
                record.calmSeconds += gap;
                longest = quietSeconds_;
            } else {
                quietSeconds_ = 0;
            }
        } else {
            quietSeconds_ = 0;
        }
        record.longestQuietSeconds = std::max(record.longestQuietSeconds, longest);
        previous_ = Previous{now, day, quiet};
    } else {
        previous_.reset();
        quietSeconds_ = 0;
    }

    if (moment || now - lastSave_ >= kSaveIntervalSeconds) {
        save();
        lastSave_ = now;
    }
}

void ReviewStore::interrupt() {
    previous_.reset();
    quietSeconds_ = 0;
    save();
}

void ReviewStore::save() {
    // Nothing replaces the stored value before it is safely kept aside.
    if (!keepAside())
        return;
    const std::string text = nlohmann::json(days_).dump();
    Bytes bytes(text.begin(), text.end());
    // The watchdog interrupts every second while frames are stale; an idle app must not rewrite
    // its preferences that often.
    if (defaults_.getData(key) == bytes)
        return;
    defaults_.set(key, std::move(bytes));
}

std::string ReviewStore::json(Clock::WallTime now) const {
    const auto today = localTime(now).date;
    const nlohmann::json payload{
        {"today", formatDay(today)}, {"yesterday", formatDay(previousDay(today))}, {"days", days_}};
    return payload.dump();
}

std::string ReviewStore::dayKey(Clock::WallTime date) {
    return formatDay(localTime(date).date);
}

}  // namespace morvi
