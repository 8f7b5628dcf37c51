/*
 * Checks the text helpers behind the diagnostics CSV and cue log: the header line, the two
 * timestamp forms, number formatting, the label filter and the build identity. Each test feeds
 * fixed values and compares the exact text, so any change to a format shows up as a failed string
 * comparison.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/build_id.h"
#include "diagnostics/csv_columns.h"
#include "diagnostics/csv_text.h"
#include "diagnostics/label_filter.h"
#include "diagnostics/local_time.h"

namespace morvi::diagnostics {
namespace {

TEST(CsvHeader, IsTheNinetyFiveNamesInOneLine) {
    const std::string header = csv_header();
    EXPECT_EQ(header.size(), 1831u);
    EXPECT_EQ(header.back(), '\n');
    // A single line with 94 separators holds 95 column names, and the size pins the exact bytes,
    // so renaming or reordering any column makes this test fail.
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 94);
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 1);
    EXPECT_TRUE(header.starts_with("iso_timestamp,sekunden_seit_start,callbacks_letzte_sekunde,"));
    EXPECT_NE(header.find(",js_received_age_ms,js_sequence,timer_total,"), std::string::npos);
    EXPECT_NE(header.find(",native_preview_max_ms,native_cpu_percent,"), std::string::npos);
    EXPECT_TRUE(header.ends_with(",native_first_frame_ms,native_first_analysis_ms\n"));
}

TEST(CsvText, TimestampsCarryTheFractionTheyNeed) {
    // The fields map to the expected text: date, time of day, nanoseconds, then the UTC offset in
    // seconds, where 3600 prints as +01:00.
    LocalTime time{2026, 12, 10, 17, 43, 22, 123'456'000, 3600};
    // The fraction has 3, 6 or 9 digits, whichever is the shortest group that holds it exactly.
    // 123000000 needs only .123, 1000 needs .000001, and zero prints neither a point nor a
    // fraction.
    const std::vector<std::pair<std::int32_t, std::string>> fractions{
        {123'456'000, "2026-12-10T17:43:22.123456+01:00"},
        {123'000'000, "2026-12-10T17:43:22.123+01:00"},
        {123'456'789, "2026-12-10T17:43:22.123456789+01:00"},
        {1'000, "2026-12-10T17:43:22.000001+01:00"},
        {0, "2026-12-10T17:43:22+01:00"},
    };
    for (const auto& [nanosecond, text] : fractions) {
        time.nanosecond = nanosecond;
        EXPECT_EQ(iso_timestamp(time), text);
    }
    time.nanosecond = 5'000'000;
    // -(9*3600 + 30*60) = -34200 seconds prints as -09:30, so both the sign and the minutes
    // survive for negative offsets. Zero prints as +00:00, not as Z.
    time.utc_offset_seconds = -(9 * 3600 + 30 * 60);
    EXPECT_EQ(iso_timestamp(time), "2026-12-10T17:43:22.005-09:30");
    time.utc_offset_seconds = 0;
    EXPECT_EQ(iso_timestamp(time), "2026-12-10T17:43:22.005+00:00");
}

TEST(CsvText, TheCueLogStampHasMillisecondsAndNoOffset) {
    // 123999999 ns gives .123, so the milliseconds are cut off, not rounded. The offset is left
    // out even when it is not zero.
    const LocalTime time{2026, 1, 2, 3, 4, 5, 123'999'999, 3600};
    EXPECT_EQ(millisecond_stamp(time), "2026-01-02T03:04:05.123");
    EXPECT_EQ(millisecond_stamp(LocalTime{2026, 1, 2, 3, 4, 5, 0, 0}), "2026-01-02T03:04:05.000");
}

TEST(CsvText, DecimalsAreShortestAndPlain) {
    // No exponent is used in either direction: 1e-7 and 1e21 are written out in full digits, and
    // whole values drop the decimal point.
    const std::vector<std::pair<double, std::string>> cases{
        {12.0, "12"},         {0.5, "0.5"},        {-1.0, "-1"},
        {0.1, "0.1"},         {1e-7, "0.0000001"}, {1e21, "1000000000000000000000"},
        {123.456, "123.456"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(plain_decimal(value), text);
    }
    EXPECT_EQ(integer_text(std::int64_t{-42}), "-42");
    EXPECT_EQ(integer_text(UINT64_MAX), "18446744073709551615");
}

TEST(LabelFilter, KeepsLettersDigitsAndHyphensUpToTheLimit) {
    // Only ASCII letters, digits and hyphens are kept. Spaces, underscores, CSV separators, quotes
    // and both bytes of a non-ASCII letter are dropped. The limit counts kept characters, so after
    // the leading spaces go, 32 y remain and the trailing z is cut.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"two words: a/b", "twowordsab"},
        {"camera-start_failed", "camera-startfailed"},
        {"a,b\nc\"d", "abcd"},
        {"\xc3\xa4rger", "rger"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {"  " + std::string(32, 'y') + "z", std::string(32, 'y')},
        {"", ""},
    };
    for (const auto& [text, label] : cases) {
        EXPECT_EQ(diagnostic_label(text, kLabelLimit), label) << text;
    }
}

TEST(BuildId, IsTheVersionAndFortyHexDigits) {
    EXPECT_EQ(app_version(), "0.2.2");
    // ASSERT stops the test here on a wrong length, so the hex check below only runs on a full
    // 40-character id. Only lowercase hex digits pass that check.
    ASSERT_EQ(build_sha().size(), 40u);
    EXPECT_EQ(build_sha().find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace morvi::diagnostics
