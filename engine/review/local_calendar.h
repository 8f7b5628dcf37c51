#pragma once

#include <chrono>
#include <string>

#include "scheduling/clock.h"

namespace morvi {

// A wall-clock instant as seen on the local calendar, in the process's time zone (TZ).
struct LocalTime {
    std::chrono::year_month_day date;
    int hour = 0;  // 0-23
};

LocalTime localTime(Clock::WallTime time);

// The date as "yyyy-MM-dd".
std::string formatDay(std::chrono::year_month_day date);

// The calendar day before `date`; days are counted, not seconds, so a daylight-saving change
// cannot skip or repeat a day.
std::chrono::year_month_day previousDay(std::chrono::year_month_day date);

}  // namespace morvi
