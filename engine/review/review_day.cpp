/*
 * Stores and reads one day of review statistics as a JSON object. Counting saturates at the int64
 * maximum rather than wrapping. Decoding is lenient about absence but strict about type: each key
 * that is present must be an integer count or a number of seconds. The hourly list must hold only
 * counts.
 */
#include "review/review_day.h"

#include <cstddef>
#include <limits>

#include <nlohmann/json.hpp>

namespace morvi {

namespace {

// Stored counts can be anything, so adding one must not overflow.
void addOne(std::int64_t& count) {
    if (count < std::numeric_limits<std::int64_t>::max())
        ++count;
}

// Unsigned values above the int64 maximum are refused rather than turned negative, and floats such
// as 3.0 are not counts at all.
std::optional<std::int64_t> readCount(const nlohmann::json& value) {
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return value.get<std::int64_t>();
}

// A missing key leaves `field` as it is.
bool readCountField(const nlohmann::json& object, const char* key, std::int64_t& field) {
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    const auto count = readCount(*it);
    if (!count)
        return false;
    field = *count;
    return true;
}

bool readSecondsField(const nlohmann::json& object, const char* key, double& field) {
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_number())
        return false;
    // Any JSON number is accepted as seconds, so an integer 5 reads as 5.0.
    field = it->get<double>();
    return true;
}

bool readHourly(const nlohmann::json& object, std::array<std::int64_t, 24>& hourly) {
    const auto it = object.find("hourly");
    if (it == object.end())
        return true;
    if (!it->is_array())
        return false;
    // Every element is checked, even past index 23, so a bad 30th entry still rejects the day.
    // Only the first 24 are kept, and a shorter list leaves the later hours at zero.
    for (std::size_t hour = 0; hour < it->size(); ++hour) {
        const auto count = readCount((*it)[hour]);
        if (!count)
            return false;
        if (hour < hourly.size())
            hourly[hour] = *count;
    }
    return true;
}

}  // namespace

void ReviewDay::countMoment(int hour) {
    addOne(moments);
    // at() checks the hour against the 24 slots and throws std::out_of_range for one outside 0-23.
    addOne(hourly.at(static_cast<std::size_t>(hour)));
}

void to_json(nlohmann::json& json, const ReviewDay& day) {
    json = nlohmann::json{{"moments", day.moments},
                          {"observedSeconds", day.observedSeconds},
                          {"longestQuietSeconds", day.longestQuietSeconds},
                          {"calmSeconds", day.calmSeconds},
                          {"hourly", day.hourly}};
}

std::optional<ReviewDay> decodeReviewDay(const nlohmann::json& json) {
    if (!json.is_object())
        return std::nullopt;
    ReviewDay day;
    // Evaluation stops at the first bad field, and the partly filled day is discarded.
    if (!readCountField(json, "moments", day.moments) ||
        !readSecondsField(json, "observedSeconds", day.observedSeconds) ||
        !readSecondsField(json, "longestQuietSeconds", day.longestQuietSeconds) ||
        !readSecondsField(json, "calmSeconds", day.calmSeconds) || !readHourly(json, day.hourly)) {
        return std::nullopt;
    }
    return day;
}

}  // namespace morvi
