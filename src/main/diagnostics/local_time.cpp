/*
 * Formats a LocalTime as text for the diagnostics files. date_and_time writes the shared
 * zero-padded date and time part. iso_timestamp adds the shortest fraction and the UTC offset, and
 * millisecond_stamp adds three fraction digits without an offset.
 */
#include "diagnostics/local_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace morvi::diagnostics {
namespace {

// The number with leading zeros to the width; wider numbers keep all their digits.
void append_padded(std::string& text, std::int64_t value, int width) {
    std::array<char, 24> digits{};
    const std::to_chars_result end =
        std::to_chars(digits.data(), digits.data() + digits.size(), std::llabs(value));
    const auto length = static_cast<int>(end.ptr - digits.data());
    if (value < 0) {
        text += '-';
    }
    // Zeros fill only up to the width: 7 at width 2 gives "07", while 12345 at width 4 keeps all
    // five digits. The minus sign comes before the zeros.
    text.append(static_cast<std::size_t>(std::max(0, width - length)), '0');
    text.append(digits.data(), end.ptr);
}

std::string date_and_time(const LocalTime& time) {
    std::string text;
    append_padded(text, time.year, 4);
    text += '-';
    append_padded(text, time.month, 2);
    text += '-';
    append_padded(text, time.day, 2);
    text += 'T';
    append_padded(text, time.hour, 2);
    text += ':';
    append_padded(text, time.minute, 2);
    text += ':';
    append_padded(text, time.second, 2);
    return text;
}

}  // namespace

std::string iso_timestamp(const LocalTime& time) {
    std::string text = date_and_time(time);
    const std::int32_t nanosecond = time.nanosecond;
    if (nanosecond != 0) {
        text += '.';
        // Picks the shortest of 3, 6 or 9 digits: 123000000 ns gives ".123", 123456000 gives
        // ".123456", and 5 gives ".000000005".
        if (nanosecond % 1'000'000 == 0) {
            append_padded(text, nanosecond / 1'000'000, 3);
        } else if (nanosecond % 1'000 == 0) {
            append_padded(text, nanosecond / 1'000, 6);
        } else {
            append_padded(text, nanosecond, 9);
        }
    }
    // The offset is cut to whole minutes first: 3600 seconds gives "+01:00", -16200 gives
    // "-04:30", and 0 gives "+00:00".
    const std::int32_t offset_minutes = time.utc_offset_seconds / 60;
    text += offset_minutes < 0 ? '-' : '+';
    append_padded(text, std::abs(offset_minutes) / 60, 2);
    text += ':';
    append_padded(text, std::abs(offset_minutes) % 60, 2);
    return text;
}

std::string millisecond_stamp(const LocalTime& time) {
    std::string text = date_and_time(time);
    text += '.';
    // Truncated, not rounded: 123999999 ns gives ".123".
    append_padded(text, time.nanosecond / 1'000'000, 3);
    return text;
}

}  // namespace morvi::diagnostics
