// The main page in the application under Xvfb: WebKitGTK boots it and shows every view in both
// languages at the configured size and at the minimum width (screenshots kept to look at), the
// review with the days the engine has stored, and with diagnostics on the page's records keep
// reaching the diagnostics file while the window is hidden.
// Usage: morvi_main_page_integration <probe> <artefact folder>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pages/integration/main_page_app.h"

namespace morvi::test {
namespace {

// One CSV line's fields; a quoted field may hold commas and doubled quotes.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (quoted && c == '"' && at + 1 < line.size() && line[at + 1] == '"') {
            fields.back() += '"';
            ++at;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// What the diagnostics file holds so far of the rows written while the window was hidden: the
// page's record number in each (-1 where a row holds none), or what keeps the file from reading.
struct HiddenRows {
    std::vector<long> sequence;
    std::string error;
    // Every whole row of the run's file, the window shown or hidden; none without a file.
    std::size_t rows = 0;
};

HiddenRows hidden_rows(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        if (entry.path().extension() == ".csv") {
            files.push_back(entry.path());
        }
    }
    if (files.empty()) {
        return {};
    }
    if (files.size() > 1) {
        return {{}, std::to_string(files.size()) + " diagnostics files, not one for the run"};
    }
    std::ifstream file(files.front());
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        lines.push_back(line);
    }
    // A last line without its line end is still being written.
    if (!text.str().ends_with('\n') && !lines.empty()) {
        lines.pop_back();
    }
    if (lines.empty()) {
        return {};
    }
    const std::vector<std::string> header = csv_fields(lines.front());
    const auto sequence_column = std::find(header.begin(), header.end(), "js_sequence");
    const auto visible_column = std::find(header.begin(), header.end(), "native_visible");
    if (sequence_column == header.end() || visible_column == header.end()) {
        return {{}, "no js_sequence or native_visible column: " + lines.front()};
    }
    const auto sequence_at = static_cast<std::size_t>(sequence_column - header.begin());
    const auto visible_at = static_cast<std::size_t>(visible_column - header.begin());
    HiddenRows rows;
    rows.rows = lines.size() - 1;
    for (std::size_t at = 1; at < lines.size(); ++at) {
        const std::vector<std::string> fields = csv_fields(lines[at]);
        if (fields.size() != header.size()) {
            return {{}, "a row of another length than the header: " + lines[at]};
        }
        const std::string& visible = fields[visible_at];
        if (visible == "0" || visible == "false") {
            rows.sequence.push_back(fields[sequence_at].empty() ? -1
                                                                : std::stol(fields[sequence_at]));
        }
    }
    return rows;
}

// The local day `days_back` days before today as the engine keys it, "yyyy-MM-dd".
std::string local_day(int days_back) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday -= days_back;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t noon = std::mktime(&local);
    localtime_r(&noon, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

nlohmann::json hours(const std::vector<std::pair<int, int>>& counts) {
    std::vector<int> hourly(24, 0);
    for (const auto& [hour, count] : counts) {
        hourly.at(static_cast<std::size_t>(hour)) = count;
    }
    return hourly;
}

// The engine's preferences as it writes them, holding the review of yesterday and of a busy
// today: the days are stored as JSON bytes, which the preferences file keeps as base64 data.
void write_review(const std::filesystem::path& support) {
    const nlohmann::json days{
        {local_day(1),
         {{"moments", 3},
          {"observedSeconds", 5400.0},
          {"longestQuietSeconds", 2400.0},
          {"calmSeconds", 5000.0},
          {"hourly", hours({{10, 2}, {16, 1}})}}},
        {local_day(0),
         {{"moments", 19},
          {"observedSeconds", 15780.0},
          {"longestQuietSeconds", 3960.0},
          {"calmSeconds", 13500.0},
          {"hourly", hours({{0, 1}, {8, 2}, {9, 4}, {11, 9}, {14, 3}, {23, 1}})}}}};
    const std::string text = days.dump();
    gchar* data = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    const nlohmann::json preferences{{"morvi.native.review.v1", {{"data", data}}}};
    g_free(data);
    std::ofstream(support / "preferences.json") << preferences.dump(2) << '\n';
}

class MainPageWithReview : public MainPageApp {
  protected:
    void prepare_home() override {
        write_review(support_);
        // Diagnostics files are written when their folder exists.
        std::filesystem::create_directories(support_ / "Diagnostics");
    }
};

TEST_F(MainPageWithReview, EveryViewShowsInBothLanguagesAtBothWidths) {
    const auto& sizes = window_sizes();
    for (const std::string locale : {"de", "en"}) {
        SCOPED_TRACE(locale);
        const std::pair<std::string, std::string> language{"veld-mark.locale.v1", locale};
        ASSERT_TRUE(load_with({language}));
        ASSERT_EQ(run("document.documentElement.lang"), locale);
        for (const auto& [size, extent] : sizes) {
            ASSERT_TRUE(resize(extent));
            ASSERT_TRUE(screenshot("introduction-" + locale + "-" + size));
        }

        ASSERT_TRUE(load_with({language,
                               {"morvi.onboarding.v1", "done"},
                               {"morvi.settings.v3", R"({"developer":true})"}}));
        for (const auto& [size, extent] : sizes) {
            SCOPED_TRACE(size);
            ASSERT_TRUE(resize(extent));
            const std::string suffix = "-" + locale + "-" + size;
            ASSERT_TRUE(click("focusTab"));
            ASSERT_TRUE(screenshot("focus-ready" + suffix));
            ASSERT_TRUE(click("reviewTab"));
            // The stored busy day: its six busy hours, the busiest one's extra dot, and the day
            // before it to walk back to.
            ASSERT_TRUE(eventually([&] {
                return run("String(document.querySelectorAll('#hourBars .hour-slot').length)") ==
                       "6";
            }));
            EXPECT_EQ(run("String(document.querySelectorAll('#hourBars .moment-dot.more').length)"),
                      "1");
            EXPECT_EQ(run("document.getElementById('reviewSummary').textContent.includes('19') "
                          "? 'counted' : ''"),
                      "counted");
            EXPECT_EQ(run("String(document.getElementById('reviewPrev').disabled)"), "false");
            ASSERT_TRUE(screenshot("review" + suffix));
            ASSERT_TRUE(order("control \"settings\""));
            ASSERT_TRUE(eventually([&] {
                return run("document.getElementById('settingsTab').getAttribute('aria-pressed')") ==
                       "true";
            })) << "the menus' Settings event opens the settings";
            ASSERT_TRUE(screenshot("settings" + suffix));
            // The window shows only the top of the long views; their lower halves too.
            ASSERT_TRUE(screenshot("settings-lower" + suffix, "cameraPreviewToggle"));
            ASSERT_TRUE(click("developerTab"));
            ASSERT_TRUE(screenshot("developer" + suffix));
            ASSERT_TRUE(screenshot("developer-lower" + suffix, "performanceHeading"));
        }
    }

    // Without a camera, starting leaves the engine waiting for one to be chosen in the engine's
    // camera dialog; without a window manager that dialog opens in the screen's top left corner,
    // so the main window moves out of its way.
    ASSERT_TRUE(order("move 600 100"));
    ASSERT_TRUE(click("focusTab"));
    ASSERT_TRUE(click("primaryAction"));
    ASSERT_TRUE(eventually([&] { return run("document.body.dataset.status") == "waiting"; }));
    for (const std::string locale : {"en", "de"}) {
        ASSERT_TRUE(switch_language(locale));
        for (const auto& [size, extent] : sizes) {
            ASSERT_TRUE(resize(extent));
            ASSERT_TRUE(screenshot("focus-waiting-" + locale + "-" + size));
        }
    }
}

TEST_F(MainPageWithReview, DiagnosticsKeepTakingThePageRecordsWhileTheWindowIsHidden) {
    ASSERT_TRUE(
        load_with({{"morvi.onboarding.v1", "done"}, {"morvi.settings.v3", R"({"logging":true})"}}));
    ASSERT_TRUE(order("hide-main"));
    ASSERT_TRUE(eventually([&] { return !x_.mapped(main_); }));
    // The file's rows and the page's records both come once a second on their own timers, each
    // as late as a busy machine lets it, so a row may repeat the record before it; the records
    // themselves must go on: the hidden rows hold two newer records than the first one they hold.
    const auto advance = [](const std::vector<long>& sequence) {
        const auto first =
            std::find_if(sequence.begin(), sequence.end(), [](long record) { return record >= 0; });
        return first == sequence.end() ? 0L : sequence.back() - *first;
    };
    HiddenRows rows;
    ASSERT_TRUE(eventually(
        [&] {
            rows = hidden_rows(support_ / "Diagnostics");
            return !rows.error.empty() ||
                   (rows.sequence.size() >= 3 && advance(rows.sequence) >= 2);
        },
        std::chrono::seconds(60)))
        << rows.sequence.size() << " rows written while the window was hidden, the page's record "
        << advance(rows.sequence) << " on; " << rows.rows << " rows in all; the page answers "
        << run("'still'").value_or("nothing");
    ASSERT_EQ(rows.error, "");
    std::cout << rows.sequence.size() << " rows written while the window was hidden, the page's "
              << "record " << advance(rows.sequence) << " on\n";
    EXPECT_TRUE(std::is_sorted(rows.sequence.begin(), rows.sequence.end()));
}

}  // namespace
}  // namespace morvi::test
