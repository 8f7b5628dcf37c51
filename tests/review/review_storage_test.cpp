/*
 * Tests ReviewStore, which keeps one record per local day in preferences under ReviewStore::key as
 * a JSON object keyed by day. The tests cover the payload json(now) builds: today, yesterday and
 * every day. They cover damaged or odd stored values, and copying an unreadable value aside under
 * a numbered key before it is overwritten. They also cover when sample and interrupt write to
 * preferences. Wall times come from utc(), and in the fixture's local zone the afternoon value
 * falls in local hour 14.
 */
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "preferences/memory_preferences.h"
#include "review/review_store.h"
#include "review_test_support.h"

namespace morvi {
namespace {

using nlohmann::json;

class ReviewStorageTest : public LocalTimeZoneTest {
  protected:
    void storeText(const std::string& text) {
        // Writes the text as bytes, the same form the store saves.
        preferences.set(ReviewStore::key, Bytes(text.begin(), text.end()));
    }
    json stored() const {
        // Records a failure when nothing is stored and returns a null json, so the caller's
        // lookups fail instead of crashing.
        const auto data = preferences.getData(ReviewStore::key);
        EXPECT_TRUE(data.has_value());
        return data ? json::parse(data->begin(), data->end()) : json();
    }

    MemoryPreferences preferences;
    // 2026-01-15 14:10 local.
    const Clock::WallTime afternoon = utc(2026, 1, 15, 13, 10);
};

TEST_F(ReviewStorageTest, EmptyStoreAnswersTodayYesterdayAndNoDays) {
    ReviewStore store(preferences);
    EXPECT_TRUE(store.days().empty());
    // Even with no days the payload names today and yesterday, and days is an empty object.
    EXPECT_EQ(
        json::parse(store.json(afternoon)),
        json({{"today", "2026-01-15"}, {"yesterday", "2026-01-14"}, {"days", json::object()}}));
}

TEST_F(ReviewStorageTest, PayloadHoldsEveryDayWithItsFiveKeys) {
    ReviewStore store(preferences);
    // The 0.5 s between the two samples is credited as observed, calm and longest quiet time; only
    // the first sample adds a moment, counted in local hour 14.
    store.sample(1000.0, afternoon, true, true, true);
    store.sample(1000.5, afternoon, true, true, false);

    const std::string text = store.json(afternoon);
    // Spaces or newlines would mean the payload was not written compactly.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    const json payload = json::parse(text);
    // Only three members: today, yesterday and days.
    ASSERT_EQ(payload.size(), 3u);
    const json& day = payload.at("days").at("2026-01-15");
    EXPECT_EQ(day.size(), 5u);
    EXPECT_EQ(day.at("moments"), 1);
    EXPECT_TRUE(day.at("moments").is_number_integer());
    EXPECT_EQ(day.at("observedSeconds"), 0.5);
    EXPECT_EQ(day.at("calmSeconds"), 0.5);
    EXPECT_EQ(day.at("longestQuietSeconds"), 0.5);
    std::array<std::int64_t, 24> hourly{};
    hourly[14] = 1;
    EXPECT_EQ(day.at("hourly"), json(hourly));
}

TEST_F(ReviewStorageTest, YesterdayIsTheCalendarDayBefore) {
    struct Case {
        Clock::WallTime now;
        const char* today;
        const char* yesterday;
    };
    // The cases cross the start and the end of summer time, a month end in a common and a leap
    // year, and a year end; yesterday must be the calendar day before, not 24 hours earlier.
    const Case cases[] = {
        // 00:30 on the first day of summer time: 24 hours earlier is still two days back.
        {utc(2026, 3, 29, 22, 30), "2026-03-30", "2026-03-29"},
        // 23:30 on the 25-hour day at the end of summer time.
        {utc(2026, 10, 25, 22, 30), "2026-10-25", "2026-10-24"},
        {utc(2026, 2, 28, 23, 10), "2026-03-01", "2026-02-28"},
        {utc(2028, 2, 29, 23, 10), "2028-03-01", "2028-02-29"},
        {utc(2026, 12, 31, 23, 0), "2027-01-01", "2026-12-31"},
    };
    ReviewStore store(preferences);
    for (const Case& c : cases) {
        const json payload = json::parse(store.json(c.now));
        EXPECT_EQ(payload.at("today"), c.today);
        EXPECT_EQ(payload.at("yesterday"), c.yesterday) << c.today;
    }
}

TEST_F(ReviewStorageTest, SavedHistoryReadsBackUnchanged) {
    {
        ReviewStore store(preferences);
        // Forty samples 1/15 s apart span 39/15 = 2.6 s, hence more than 2.5 s observed.
        for (int i = 0; i < 40; ++i)
            store.sample(1000.0 + i / 15.0, afternoon, true, i % 7 != 0, i == 20);
        store.interrupt();
    }
    ReviewStore first(preferences);
    ReviewStore again(preferences);
    ASSERT_EQ(first.days().size(), 1u);
    EXPECT_EQ(first.days(), again.days());
    EXPECT_GT(first.days().at("2026-01-15").observedSeconds, 2.5);
}

TEST_F(ReviewStorageTest, OneDamagedDayIsDroppedAndTheRestKept) {
    // One day has moments as a string, another has a null inside hourly; each is dropped whole,
    // and the well-formed day is kept.
    storeText(R"({"2026-01-10":{"moments":3,"observedSeconds":120.5,"longestQuietSeconds":30,)"
              R"("calmSeconds":90,"hourly":[0,0,0,0,0,0,0,0,0,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0]},)"
              R"("2026-01-11":{"moments":"3"},)"
              R"("2026-01-12":{"moments":1,"hourly":[0,1,null]}})");
    ReviewStore store(preferences);

    ASSERT_EQ(store.days().size(), 1u);
    const ReviewDay& kept = store.days().at("2026-01-10");
    EXPECT_EQ(kept.moments, 3);
    EXPECT_EQ(kept.observedSeconds, 120.5);
    EXPECT_EQ(kept.longestQuietSeconds, 30);
    EXPECT_EQ(kept.calmSeconds, 90);
    EXPECT_EQ(kept.hourly[9], 3);

    // Saving goes on, and replaces the damaged days.
    store.sample(1000.0, afternoon, false, false, true);
    const json saved = stored();
    // Only the kept day and the newly sampled day are saved; the damaged days are gone.
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.at("2026-01-10").at("moments"), 3);
    EXPECT_EQ(saved.at("2026-01-15").at("moments"), 1);
}

TEST_F(ReviewStorageTest, OddHourlyListsReadSafely) {
    struct Case {
        const char* name;
        const char* stored;
        std::array<std::int64_t, 3> firstHours;
    };
    // A missing hourly list reads as zeros, a short one is padded with zeros, and a long one keeps
    // its first entries.
    const Case cases[] = {
        {"missing", R"({"2026-01-15":{"moments":2}})", {0, 0, 0}},
        {"short", R"({"2026-01-15":{"hourly":[4,5]}})", {4, 5, 0}},
        {"long",
         R"({"2026-01-15":{"hourly":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,9,9]}})",
         {1, 1, 1}},
        {"empty day", R"({"2026-01-15":{}})", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeText(c.stored);
        ReviewStore store(preferences);
        ASSERT_EQ(store.days().count("2026-01-15"), 1u);
        const ReviewDay before = store.days().at("2026-01-15");
        EXPECT_EQ(before.hourly[0], c.firstHours[0]);
        EXPECT_EQ(before.hourly[1], c.firstHours[1]);
        EXPECT_EQ(before.hourly[2], c.firstHours[2]);

        // 23:40 local: the last hour of the list.
        store.sample(1000.0, utc(2026, 1, 15, 22, 40), false, false, true);
        EXPECT_EQ(store.days().at("2026-01-15").hourly[23], before.hourly[23] + 1);
        // Whatever length was read, the saved list has exactly 24 entries.
        EXPECT_EQ(stored().at("2026-01-15").at("hourly").size(), 24u);
    }
}

TEST_F(ReviewStorageTest, UnreadableValueStartsEmptyAndIsReplacedByTheNextSave) {
    // Four unreadable forms: not JSON, an array, a JSON string and empty text; each loads as no
    // days, and the next sample overwrites it.
    for (const char* text : {"not json", "[1,2,3]", "\"2026-01-15\"", ""}) {
        SCOPED_TRACE(text);
        storeText(text);
        ReviewStore store(preferences);
        EXPECT_TRUE(store.days().empty());
        store.sample(1000.0, afternoon, false, false, true);
        EXPECT_EQ(stored().at("2026-01-15").at("moments"), 1);
    }
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// One damaged stored value, the days that must survive it in order, and a text the log must
// contain.
struct UnreadableCase {
    const char* name;
    PreferenceValue stored;
    std::vector<std::string> keptDays;
    const char* problem;
};

// Names the case in gtest output instead of dumping the stored value.
void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnreadableReview : public ReviewStorageTest,
                         public ::testing::WithParamInterface<UnreadableCase> {};

// The key the first copied-aside value must land under; the next damage gets the next number.
constexpr const char* kFirstAside = "morvi.native.review.v1.unreadable-1";

TEST_P(UnreadableReview, IsKeptAsideWholeLoggedAndItsReadableDaysKept) {
    const UnreadableCase& c = GetParam();
    // Setting a PreferenceValue directly lets cases store text, Boolean and number kinds, not only
    // bytes.
    preferences.set(ReviewStore::key, c.stored);

    ::testing::internal::CaptureStderr();
    ReviewStore store(preferences);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(log, ::testing::HasSubstr(c.problem));
    EXPECT_THAT(log, ::testing::HasSubstr(kFirstAside));
    std::vector<std::string> days;
    for (const auto& [day, record] : store.days())
        days.push_back(day);
    EXPECT_EQ(days, c.keptDays);
    // The copy holds the stored value exactly, whatever its kind.
    EXPECT_EQ(preferences.get(kFirstAside), c.stored);

    // Saving goes on; the copy stays as it was, and a later damage gets a copy of its own.
    store.sample(1000.0, afternoon, false, false, true);
    EXPECT_EQ(stored().at("2026-01-15").at("moments"), 1);
    // The saved object holds the kept days plus the newly sampled one.
    EXPECT_EQ(stored().size(), c.keptDays.size() + 1);
    // Restoring the damage and loading again must write a second copy and leave the first
    // untouched.
    preferences.set(ReviewStore::key, c.stored);
    ::testing::internal::CaptureStderr();
    ReviewStore again(preferences);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(preferences.get("morvi.native.review.v1.unreadable-2"), c.stored);
    EXPECT_EQ(preferences.get(kFirstAside), c.stored);
}

const std::string kGoodDay = R"("2026-01-10":{"moments":3,"observedSeconds":120.5})";

// Truncated and DamagedFurtherOn keep the days that parsed before the fault; 1e400 is beyond the
// range of a double. TextWithDays is stored as text rather than bytes, yet its day is still read.
// For OneDayWrong the log names the bad day's key.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableReview,
    ::testing::Values(
        UnreadableCase{"NotJson", bytesOf("not json"), {}, "not JSON"},
        UnreadableCase{"Truncated",
                       bytesOf("{" + kGoodDay + ",\"2026-01-11\":{\"mom"),
                       {"2026-01-10"},
                       "not JSON"},
        UnreadableCase{"DamagedFurtherOn",
                       bytesOf("{" + kGoodDay + R"(,"2026-01-11":{"moments":1,"hourly":[1,2]},)" +
                               R"("2026-01-12":{"calmSeconds":1e400}})"),
                       {"2026-01-10", "2026-01-11"},
                       "not JSON"},
        UnreadableCase{"Empty", Bytes{}, {}, "not JSON"},
        UnreadableCase{"Array", bytesOf("[1,2,3]"), {}, "not a JSON object"},
        UnreadableCase{"JsonText", bytesOf("\"2026-01-15\""), {}, "not a JSON object"},
        UnreadableCase{
            "TextWithDays", std::string("{" + kGoodDay + "}"), {"2026-01-10"}, "text, not data"},
        UnreadableCase{"TextNotJson", std::string("garbage"), {}, "not JSON"},
        UnreadableCase{"Boolean", true, {}, "a Boolean, not data"},
        UnreadableCase{"Number", std::int64_t{42}, {}, "a number, not data"},
        UnreadableCase{"OneDayWrong",
                       bytesOf("{" + kGoodDay + R"(,"2026-01-11":{"moments":"3"}})"),
                       {"2026-01-10"},
                       "2026-01-11"}),
    [](const auto& info) { return std::string(info.param.name); });

// Refuses to store the kept-aside copy until told otherwise, as a full disk would.
class RefusingPreferences : public MemoryPreferences {
  public:
    bool set(std::string_view key, PreferenceValue value) override {
        // Any key containing ".unreadable-" is refused while refuseAside is set.
        if (refuseAside && key.find(".unreadable-") != std::string_view::npos)
            return false;
        return MemoryPreferences::set(key, std::move(value));
    }
    bool refuseAside = true;
};

TEST_F(ReviewStorageTest, NothingIsSavedUntilTheUnreadableValueIsKeptAside) {
    RefusingPreferences refusing;
    const PreferenceValue damaged = bytesOf("[\"damaged\"]");
    refusing.set(ReviewStore::key, damaged);
    ::testing::internal::CaptureStderr();
    ReviewStore store(refusing);
    ::testing::internal::GetCapturedStderr();

    // While the copy cannot be written, neither sample nor interrupt overwrites the damaged value.
    store.sample(1000.0, afternoon, false, false, true);
    store.interrupt();
    EXPECT_EQ(refusing.get(ReviewStore::key), damaged);

    refusing.refuseAside = false;
    // Once the copy is allowed, the next interrupt writes it and then the data, including the
    // moment sampled earlier.
    store.interrupt();
    EXPECT_EQ(refusing.get(kFirstAside), damaged);
    const auto saved = refusing.getData(ReviewStore::key);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(json::parse(saved->begin(), saved->end()).at("2026-01-15").at("moments"), 1);
}

TEST_F(ReviewStorageTest, AWholeValueIsNotCopied) {
    // A value that reads fully is not copied aside.
    storeText("{" + kGoodDay + "}");
    ReviewStore store(preferences);
    EXPECT_EQ(store.days().size(), 1u);
    EXPECT_FALSE(preferences.contains(kFirstAside));
}

TEST_F(ReviewStorageTest, CountsAtTheLimitDoNotOverflow) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    // 9223372036854775807 is the int64 maximum, and the 15th hourly entry is hour 14, where the
    // afternoon sample lands; adding a moment must leave both counts at the maximum instead of
    // wrapping.
    storeText(
        R"({"2026-01-15":{"moments":9223372036854775807,"hourly":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,)"
        R"(9223372036854775807]}})");
    ReviewStore store(preferences);
    store.sample(1000.0, afternoon, false, false, true);
    EXPECT_EQ(store.days().at("2026-01-15").moments, max);
    EXPECT_EQ(store.days().at("2026-01-15").hourly[14], max);

    // One past the range is not a count at all.
    storeText(R"({"2026-01-15":{"moments":9223372036854775808}})");
    EXPECT_TRUE(ReviewStore(preferences).days().empty());
}

TEST_F(ReviewStorageTest, SavesEveryFiveSecondsOfSamplingAndAtEachMoment) {
    ReviewStore store(preferences);
    // Twelve samples one second apart with a moment at 7 s; second 10 is only three seconds after
    // the moment, and the next save point, 12 s, lies beyond the loop.
    for (int second = 0; second <= 11; ++second) {
        store.sample(1000.0 + second, plusSeconds(afternoon, second), true, true, second == 7);
    }
    // At 0 s, 5 s and the moment at 7 s, from which the next five seconds count.
    EXPECT_EQ(preferences.writeCount(), 3);
}

TEST_F(ReviewStorageTest, SavingWhatIsAlreadyStoredWritesNothing) {
    ReviewStore store(preferences);
    store.sample(1000.0, afternoon, true, true, true);
    // The write count right after a sample with a moment.
    const int afterMoment = preferences.writeCount();

    // Stale frames: the watchdog interrupts every second and invalid samples keep coming.
    for (int second = 1; second <= 30; ++second) {
        store.interrupt();
        store.sample(1000.0 + second, plusSeconds(afternoon, second), false, false, false);
    }
    EXPECT_EQ(preferences.writeCount(), afterMoment);

    // A real change is written again.
    store.sample(1031.0, afternoon, false, false, true);
    EXPECT_EQ(preferences.writeCount(), afterMoment + 1);
}

}  // namespace
}  // namespace morvi
