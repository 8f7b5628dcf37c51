#include "review/review_store.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "review/local_calendar.h"

namespace morvi {

namespace {

constexpr double kMaxGapSeconds = 1.0;
constexpr double kSaveIntervalSeconds = 5.0;

std::map<std::string, ReviewDay> loadDays(const Preferences& defaults) {
    std::map<std::string, ReviewDay> days;
    const auto data = defaults.getData(ReviewStore::key);
    if (!data)
        return days;
    const auto stored = nlohmann::json::parse(data->begin(), data->end(), nullptr,
                                              /*allow_exceptions=*/false);
    if (!stored.is_object()) {
        log_warning("review statistics unreadable; starting empty");
        return days;
    }
    // One damaged day must not cost the user every other day of history.
    for (const auto& [day, value] : stored.items()) {
        if (auto record = decodeReviewDay(value)) {
            days.emplace(day, *record);
        } else {
            log_warning("review statistics: dropped unreadable day " + day);
        }
    }
    return days;
}

}  // namespace

ReviewStore::ReviewStore(Preferences& defaults) : defaults_(defaults), days_(loadDays(defaults)) {}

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
