/*
 * Draws every value from the single seeded generator `random_`. `between` and `chance` use it
 * directly. `integer` and `real` first draw a kind of value, then the value. `text` builds byte
 * strings from fragments and loose bytes. `preferencesFile` sits on top: it picks some of the key
 * names below and asks `storedValue` for each. `storedValue` sends the review and sound keys to
 * `reviewText` and `soundText`, whose text `dataValue` base64-encodes under "data", and sends
 * other keys to `jsonValue`. Since all draws share one stream in a fixed order, adding or removing
 * a draw anywhere shifts every later value for the same seed.
 */
#include "fuzz_values.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include <glib.h>

namespace morvi::fuzz {

namespace {

using nlohmann::json;

// Each key is written with probability 0.6, so a file usually holds about six of the ten.
constexpr std::array<const char*, 10> kEngineKeys = {
    "morvi.native.camera.v1",         "morvi.native.detection-mode.v1",
    "morvi.native.reaction-speed.v1", "morvi.native.reaction-speed.migrated.v2",
    "morvi.native.detail.v1",         "morvi.native.fallback.v1",
    "morvi.native.sound.v1",          "morvi.native.review.v1",
    "morvi.background.explained.v1",  "morvi.native.review.v1.unreadable-1",
};

// Each field is present with probability 0.8; "hourly" may afterwards be replaced by the day's own
// array of counts.
constexpr std::array<const char*, 5> kReviewFields = {
    "moments", "observedSeconds", "longestQuietSeconds", "calmSeconds", "hourly"};

}  // namespace

// Both ends are inclusive, and `low` must not exceed `high`.
std::int64_t FuzzValues::between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>{low, high}(random_);
}

bool FuzzValues::chance(double probability) {
    return std::bernoulli_distribution{probability}(random_);
}

// Of six equal cases, 0 gives -1 to 6, 1 gives one of the two limits, 2 gives any int32, and the
// other three give 0 to 3, so half of all results lie in 0 to 3.
std::int32_t FuzzValues::integer() {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    switch (between(0, 5)) {
        case 0:
            return static_cast<std::int32_t>(between(-1, 6));
        case 1:
            return chance(0.5) ? kMin : kMax;
        case 2:
            return static_cast<std::int32_t>(between(kMin, kMax));
        default:
            return static_cast<std::int32_t>(between(0, 3));
    }
}

// Twelve equal cases: seven give special values or values spread across the whole exponent range,
// while the remaining five give a plain value in [-1, 6).
double FuzzValues::real() {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    switch (between(0, 11)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return chance(0.5) ? kInf : -kInf;
        case 2:
            return chance(0.5) ? std::numeric_limits<double>::max()
                               : -std::numeric_limits<double>::max();
        case 3:
            // The factor -1, 0 or 1 yields the negative smallest subnormal, zero or the positive
            // smallest subnormal.
            return std::numeric_limits<double>::denorm_min() * static_cast<double>(between(-1, 1));
        case 4:
            return -0.0;
        case 5:
            // A mantissa in [-1, 1) scaled by 2 to the power -1074 through 1023 can land on a
            // subnormal, underflow to zero or reach close to the largest double.
            return std::ldexp(std::uniform_real_distribution<double>{-1, 1}(random_),
                              static_cast<int>(between(-1074, 1023)));
        case 6:
            return static_cast<double>(between(-2, 20000));
        default:
            return std::uniform_real_distribution<double>{-1, 6}(random_);
    }
}

std::string FuzzValues::text(std::size_t longest) {
    // Pieces are appended whole, so a multi-byte piece can carry the result past the drawn length.
    static constexpr std::array<const char*, 9> kPieces = {"{", "}", "[",        "]",         "\"",
                                                           ":", ",", "\xc3\xa4", "2026-12-10"};
    std::string result;
    // A drawn length of 0 returns an empty string; otherwise the loop stops at the first size not
    // below the length.
    const auto length = static_cast<std::size_t>(between(0, static_cast<std::int64_t>(longest)));
    while (result.size() < length) {
        switch (between(0, 3)) {
            case 0:
                result += kPieces[static_cast<std::size_t>(between(0, kPieces.size() - 1))];
                break;
            case 1:
                // Any byte value, including NUL and bytes that break UTF-8.
                result.push_back(static_cast<char>(between(0, 255)));
                break;
            default:
                result.push_back(static_cast<char>(between('a', 'z')));
        }
    }
    return result;
}

json FuzzValues::dataValue(const std::string& bytes) {
    // `g_free` releases the base64 buffer once the JSON value has been built from it.
    std::unique_ptr<gchar, decltype(&g_free)> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), g_free);
    return json{{"data", encoded.get()}};
}

json FuzzValues::jsonValue(int depth) {
    // At depth 0 only the scalar cases 0 to 5 can come up; each nested level passes depth-1, so
    // arrays and objects nest at most `depth` levels.
    switch (between(0, depth > 0 ? 7 : 5)) {
        case 0:
            return nullptr;
        case 1:
            return chance(0.5);
        case 2:
            return between(std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max());
        case 3: {
            const double value = real();
            // Non-finite results are swapped for a large finite number so the value is stored as a
            // JSON number.
            return std::isfinite(value) ? json(value) : json(1e308);
        }
        case 4:
            return static_cast<std::int64_t>(integer());
        case 5: {
            // Only valid UTF-8 can be written as JSON text.
            std::string value = text(12);
            return g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)
                       ? json(value)
                       : json("\xc3\xa4");
        }
        case 6: {
            json list = json::array();
            for (auto n = between(0, 30); n > 0; --n)
                list.push_back(jsonValue(depth - 1));
            return list;
        }
        default: {
            json object = json::object();
            for (auto n = between(0, 4); n > 0; --n)
                object["k" + std::to_string(between(0, 9))] = jsonValue(depth - 1);
            return object;
        }
    }
}

// Builds up to six day entries keyed by a day number from 1 to 31; a repeated day number replaces
// the earlier entry.
std::string FuzzValues::reviewText() {
    json days = json::object();
    for (auto n = between(0, 6); n > 0; --n) {
        json day = json::object();
        for (const char* field : kReviewFields) {
            if (!chance(0.8))
                continue;
            if (chance(0.2)) {
                // Here a field gets a value of any JSON type instead of the type it normally
                // holds.
                day[field] = jsonValue(1);
            } else if (std::string_view(field) == "moments") {
                day[field] = between(-5, 1'000'000);
            } else {
                const double seconds = real();
                // NaN and infinities become 0.0 so every seconds field stays a JSON number.
                day[field] = std::isfinite(seconds) ? seconds : 0.0;
            }
        }
        if (chance(0.5)) {
            json hourly = json::array();
            for (auto hour = between(0, 30); hour > 0; --hour)
                hourly.push_back(between(-5, 1'000'000));
            day["hourly"] = hourly;
        }
        // One day in ten is replaced by an arbitrary value instead of an object.
        days["2026-12-" + std::to_string(between(1, 31))] = chance(0.9) ? day : jsonValue(1);
    }
    std::string result = days.dump();
    // Cutting at a random byte usually leaves unbalanced JSON; a cut at 0 leaves nothing.
    if (chance(0.2))
        result.resize(
            static_cast<std::size_t>(between(0, static_cast<std::int64_t>(result.size()))));
    return result;
}

std::string FuzzValues::soundText() {
    json sound = json::object();
    // Each field is present with probability 0.8 and holds a scalar of any type; one result in
    // five is raw bytes instead of JSON.
    for (const char* field : {"enabled", "preset", "volume"}) {
        if (chance(0.8))
            sound[field] = jsonValue(0);
    }
    return chance(0.8) ? sound.dump() : text(40);
}

// For any key, three calls in ten give a value up to two levels deep regardless of what the key
// normally holds.
json FuzzValues::storedValue(const std::string& key) {
    if (chance(0.3))
        return jsonValue(2);
    // The review text is base64-wrapped 80% of the time and otherwise stored as a plain JSON
    // string.
    if (key == "morvi.native.review.v1")
        return chance(0.8) ? dataValue(reviewText()) : json(reviewText());
    if (key == "morvi.native.sound.v1")
        return dataValue(soundText());
    return jsonValue(0);
}

std::string FuzzValues::preferencesFile() {
    // One file in ten is raw bytes from `text` rather than a JSON document.
    if (chance(0.1))
        return text(200);
    json file = json::object();
    for (const char* key : kEngineKeys) {
        if (chance(0.6))
            file[key] = storedValue(key);
    }
    // Indented or compact output varies the layout the reader must accept.
    std::string result = file.dump(chance(0.5) ? 2 : -1);
    if (chance(0.1))
        result.resize(
            static_cast<std::size_t>(between(0, static_cast<std::int64_t>(result.size()))));
    return result;
}

}  // namespace morvi::fuzz
