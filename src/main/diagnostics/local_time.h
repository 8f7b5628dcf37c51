#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morvi::diagnostics {

// A moment on the local wall clock, broken down as the diagnostics files write it.
struct LocalTime {
    std::int32_t year = 1970;
    std::int32_t month = 1;  // 1 to 12
    std::int32_t day = 1;    // 1 to 31
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;      // 0 to 60 (a leap second)
    std::int32_t nanosecond = 0;  // 0 to 999,999,999
    std::int32_t utc_offset_seconds = 0;
};

// The local wall clock, injected where a file line carries the time.
using LocalClock = std::function<LocalTime()>;

// The system's local wall clock (the process's time zone).
LocalTime local_now();

// RFC 3339 with the local offset, as in 2026-12-10T17:43:22.123456+01:00: the fraction has 3, 6
// or 9 digits, as many as its non-zero digits need, and is left out when zero.
std::string iso_timestamp(const LocalTime& time);

// "%Y-%m-%dT%H:%M:%S" and the milliseconds, without an offset, as in 2026-12-10T17:43:22.123.
std::string millisecond_stamp(const LocalTime& time);

}  // namespace morvi::diagnostics
