/*
 * Reads the real-time clock and breaks it down in the process's local time zone.
 */
#include <ctime>

#include "diagnostics/local_time.h"

namespace morvi::diagnostics {

LocalTime local_now() {
    timespec now{};
    // The broken-down seconds and the kept nanoseconds both come from this single reading, so they
    // describe the same moment.
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return LocalTime{
        .year = local.tm_year + 1900,
        .month = local.tm_mon + 1,
        .day = local.tm_mday,
        .hour = local.tm_hour,
        .minute = local.tm_min,
        .second = local.tm_sec,
        .nanosecond = static_cast<std::int32_t>(now.tv_nsec),
        .utc_offset_seconds = static_cast<std::int32_t>(local.tm_gmtoff),
    };
}

}  // namespace morvi::diagnostics
