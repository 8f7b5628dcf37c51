/*
 * Builds single CSV rows from page columns, build identity, engine state and 36 performance
 * values, then checks each field by its 1-based column number. One test checks the defaults before
 * any sample or engine report, and one checks where set values land. The third checks that commas
 * and line feeds in page text are removed, so the row keeps its field count and stays on one line.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/csv_columns.h"
#include "diagnostics/diagnostics_row.h"
#include "main/diagnostics/row_fields.h"

namespace morvi::diagnostics {
namespace {

using test::row_fields;

constexpr BuildColumns kBuild{"0.2.2", "0123456789abcdef0123456789abcdef01234567"};

// Placeholders p60 to p95 are named after the column each should fill, so a shifted performance
// block shows up as a wrong name in a column.
std::array<std::string, 36> performance_columns() {
    std::array<std::string, 36> columns;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        columns[index] = "p" + std::to_string(index + 60);
    }
    return columns;
}

// The value of the 1-based column.
std::string column(const std::vector<std::string>& fields, std::size_t number) {
    // at() makes a column number past the end fail the test with an exception instead of reading
    // past the vector.
    return fields.at(number - 1);
}

TEST(DiagnosticsRow, BeforeAnySampleCarriesTheInitialSampleAndMinusOne) {
    const NativeState native;
    PageColumns page;
    page.timestamp = "2026-12-10T17:43:22.123+01:00";
    page.seconds_since_start = 7;
    page.heartbeats = 2;
    page.visibility = "visible";
    page.has_focus = true;
    const std::string row =
        diagnostics_row(page, kBuild, read_native_columns(native, {}, {}), performance_columns());
    ASSERT_TRUE(row.ends_with('\n'));
    EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1);
    const std::vector<std::string> fields = row_fields(row);
    ASSERT_EQ(fields.size(), kCsvColumnCount);
    // The main-window flags read unknown and the sample age reads -1 until the page reports them.
    // Sequence 0 and empty error labels come from the initial sample.
    const std::vector<std::pair<std::size_t, std::string>> expected{
        {1, "2026-12-10T17:43:22.123+01:00"},
        {2, "7"},
        {3, "2"},
        {4, "visible"},
        {5, "true"},
        {6, "0.2.2"},
        {7, "0123456789abcdef0123456789abcdef01234567"},
        {8, "unknown"},
        {9, "unknown"},
        {10, "-1"},
        {11, "0"},
        {20, "false"},
        {22, "0"},
        {28, ""},
        {29, ""},
        {30, "0"},
        {31, "false"},
        {36, "-1"},
        {44, "-1"},
        {45, "-1"},  // connection flags: none reported yet
        {53, "-1"},  // no distance yet
        {54, "false"},
        {55, "false"},
        {60, "p60"},
        {95, "p95"},
    };
    for (const auto& [number, value] : expected) {
        EXPECT_EQ(column(fields, number), value) << "column " << number;
    }
}

TEST(DiagnosticsRow, WritesTheSampleAndTheEngineFields) {
    NativeState native;
    native.running = true;
    native.engine_state = 2;
    native.frames_total = 120;
    native.device_flags = 1;
    native.distance_milli = 123;
    native.hint_active = true;
    native.tracking_uncertain = true;
    native.preview_max_ms = 9;
    PageColumns page;
    page.main_visible = false;
    page.main_minimized = true;
    page.sample_age_ms = 250;
    page.sample.sequence = 6;
    page.sample.restartsTotal = 19;
    page.sample.running = true;
    // A whole double is written without a decimal point, as 12.
    page.sample.videoTime = 12.0;
    page.sample.readyState = 4;
    // The value -1 passes through unchanged into column 27.
    page.sample.decodedFrames = -1;
    // The error labels go through the label filter: punctuation is dropped, and 40 characters are
    // cut to 32.
    page.sample.lastErrorKind = "two words: a/b";
    page.sample.lastErrorStage = std::string(40, 's');
    page.sample.lastErrorAtMs = -1;
    const std::vector<std::string> fields = row_fields(diagnostics_row(
        page, kBuild, read_native_columns(native, 40, 3001), performance_columns()));
    ASSERT_EQ(fields.size(), kCsvColumnCount);
    const std::vector<std::pair<std::size_t, std::string>> expected{
        {8, "false"},
        {9, "true"},
        {10, "250"},
        {11, "6"},
        {19, "19"},
        {20, "true"},
        {22, "12"},
        {23, "4"},
        {27, "-1"},
        {28, "twowordsab"},
        {29, std::string(32, 's')},
        {30, "-1"},
        {31, "true"},
        {32, "2"},
        {33, "120"},
        {36, "40"},
        {44, "3001"},
        {49, "1"},
        {53, "123"},
        {54, "true"},
        {55, "true"},
        {59, "9"},
    };
    for (const auto& [number, value] : expected) {
        EXPECT_EQ(column(fields, number), value) << "column " << number;
    }
}

// The page's visibility text is stored as sent; a "," or a line feed in it must not shift the
// row's later columns or start a new row.
TEST(DiagnosticsRow, APageTextCannotBreakTheRow) {
    const NativeState native;
    PageColumns page;
    page.visibility = "hid,den\nx";
    page.sample.lastErrorKind = "a,b";
    page.sample.lastErrorStage = "c\nd";
    const std::string row =
        diagnostics_row(page, kBuild, read_native_columns(native, {}, {}), performance_columns());
    EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1);
    const std::vector<std::string> fields = row_fields(row);
    ASSERT_EQ(fields.size(), kCsvColumnCount);
    // The visibility text loses its comma and line feed but keeps its letters, just as the
    // filtered error labels do.
    EXPECT_EQ(column(fields, 4), "hiddenx");
    EXPECT_EQ(column(fields, 28), "ab");
    EXPECT_EQ(column(fields, 29), "cd");
}

}  // namespace
}  // namespace morvi::diagnostics
