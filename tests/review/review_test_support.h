#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scheduling/clock.h"

namespace morvi {

// Central European time with its daylight-saving rule, spelled out so that no zone database is
// needed: summer time from the last Sunday of March 02:00 to the last Sunday of October 03:00.
inline constexpr const char* kBerlinTime = "CET-1CEST,M3.5.0,M10.5.0/3";

// Runs each test in a fixed local time zone and restores the process's own afterwards.
class LocalTimeZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ"))
            saved_ = zone;
        setenv("TZ", kBerlinTime, 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// A wall time given in UTC.
inline Clock::WallTime utc(int y, unsigned month, unsigned day, int hour, int minute,
                           double second = 0) {
    using namespace std::chrono;
    const auto midnight = sys_days{year{y} / month / day};
    return midnight + hours{hour} + minutes{minute} +
           duration_cast<system_clock::duration>(duration<double>(second));
}

inline Clock::WallTime plusSeconds(Clock::WallTime time, double seconds) {
    return time + std::chrono::duration_cast<Clock::WallTime::duration>(
                      std::chrono::duration<double>(seconds));
}

}  // namespace morvi
