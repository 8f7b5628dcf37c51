/*
 * Converts wall-clock instants to local calendar dates and hours through localtime_r, which uses
 * the process's time zone. It formats dates as zero-padded yyyy-MM-dd text and steps back one
 * calendar day by arithmetic on sys_days.
 */
#include "review/local_calendar.h"

#include <charconv>
#include <ctime>

namespace morvi {

namespace {

// Appends `value` with at least `width` digits, zero-padded.
void appendNumber(std::string& text, int value, int width) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(end - digits);
    if (value >= 0 && length < width)
        text.append(static_cast<std::size_t>(width - length), '0');
    text.append(digits, end);
}

}  // namespace

LocalTime localTime(Clock::WallTime time) {
    // Flooring keeps instants before the epoch in the second that contains them. Minus half a
    // second maps to -1 s, not 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch());
    const std::time_t stamp = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    // Cannot fail for any instant a system_clock time point holds on a 64-bit time_t.
    if (localtime_r(&stamp, &local) == nullptr) {
        return LocalTime{std::chrono::year{1970} / 1 / 1, 0};
    }
    return LocalTime{std::chrono::year{local.tm_year + 1900} /
                         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(local.tm_mday)},
                     local.tm_hour};
}

std::string formatDay(std::chrono::year_month_day date) {
    std::string text;
    appendNumber(text, static_cast<int>(date.year()), 4);
    text.push_back('-');
    appendNumber(text, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    text.push_back('-');
    appendNumber(text, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    return text;
}

std::chrono::year_month_day previousDay(std::chrono::year_month_day date) {
    // Day arithmetic follows the calendar, so the first of March steps back to the last day of
    // February, the 28th or 29th as the year has it.
    return std::chrono::year_month_day{std::chrono::sys_days{date} - std::chrono::days{1}};
}

}  // namespace morvi
