#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace morvi {

// One local calendar day of review statistics.
struct ReviewDay {
    std::int64_t moments = 0;
    double observedSeconds = 0;
    double longestQuietSeconds = 0;
    double calmSeconds = 0;
    // Moments per local hour; index 0 is 00:00-00:59.
    std::array<std::int64_t, 24> hourly{};

    // Counts one moment at a local hour 0-23.
    void countMoment(int hour);

    bool operator==(const ReviewDay&) const = default;
};

// The stored object of one day, keys named like the fields.
void to_json(nlohmann::json& json, const ReviewDay& day);

// Missing keys read as zero (hourly as 24 zeros); an hourly list of another length is padded
// with zeros or cut to 24. A key of the wrong JSON type makes the day unreadable.
std::optional<ReviewDay> decodeReviewDay(const nlohmann::json& json);

}  // namespace morvi
