/*
 * Checks restore, which returns the reaction speed from preferences and, until a migration flag is
 * stored as true, first derives it from an older stored speed or from the detection mode. Each
 * migration stores both the speed and the flag, two writes. After migration, restore writes only
 * when the stored speed is missing or is not one of the integers 0 to 2, and then repairs it to
 * balanced.
 */
#include "decision/reaction_speed.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "preferences/memory_preferences.h"

namespace morvi {
namespace {

constexpr const char* kSpeed = "morvi.native.reaction-speed.v1";
constexpr const char* kMigrated = "morvi.native.reaction-speed.migrated.v2";
constexpr const char* kCamera = "morvi.native.camera.v1";
constexpr const char* kMode = "morvi.native.detection-mode.v1";

using Entries = std::vector<std::pair<std::string, PreferenceValue>>;

struct Case {
    const char* name;
    Entries stored;
    ReactionSpeed expected;
    // The value expected under the speed key afterwards: 0 for fast, 1 for balanced, 2 for
    // patient.
    std::int64_t storedSpeed;
    int writes;
};

TEST(ReactionSpeed, RestoreMigratesOnceAndRepairsStoredSpeed) {
    using enum ReactionSpeed;
    const std::int64_t zero = 0, one = 1, two = 2;
    // Unmigrated: an old speed of 0 or 1, as an integer or as 1.0, becomes fast, and any other
    // number becomes balanced; with no numeric old speed, a detection mode of 1 gives fast and
    // anything else gives balanced.
    const Case cases[] = {
        {"fresh installation", {}, balanced, 1, 2},
        {"existing face-mode installation", {{kMode, one}}, fast, 0, 2},
        {"existing mouth-mode installation", {{kMode, zero}}, balanced, 1, 2},
        {"camera chosen, mode unreadable",
         {{kCamera, std::string("cam")}, {kMode, std::string("1")}},
         balanced,
         1,
         2},
        {"camera chosen, face mode", {{kCamera, std::string("cam")}, {kMode, 1.0}}, fast, 0, 2},
        {"old 0", {{kSpeed, zero}}, fast, 0, 2},
        {"old 1", {{kSpeed, one}}, fast, 0, 2},
        {"old 2", {{kSpeed, two}}, balanced, 1, 2},
        {"old 7", {{kSpeed, std::int64_t{7}}}, balanced, 1, 2},
        {"old 1 stored as a real", {{kSpeed, 1.0}}, fast, 0, 2},
        {"old speed not a number", {{kSpeed, std::string("1")}, {kMode, one}}, fast, 0, 2},
        {"migrated patient", {{kMigrated, true}, {kSpeed, two}}, patient, 2, 0},
        {"migrated fast", {{kMigrated, true}, {kSpeed, zero}}, fast, 0, 0},
        {"migrated, out of range", {{kMigrated, true}, {kSpeed, std::int64_t{-1}}}, balanced, 1, 1},
        {"migrated, fractional", {{kMigrated, true}, {kSpeed, 1.5}}, balanced, 1, 1},
        {"migrated, absent", {{kMigrated, true}}, balanced, 1, 1},
        {"flag false", {{kMigrated, false}, {kSpeed, one}}, fast, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferences prefs;
        for (const auto& [key, value] : c.stored)
            prefs.set(key, value);
        const int before = prefs.writeCount();

        EXPECT_EQ(restore(prefs), c.expected);
        EXPECT_EQ(prefs.get(kSpeed), PreferenceValue(c.storedSpeed)) << "stored speed";
        EXPECT_EQ(prefs.getBool(kMigrated), true);
        // The write count shows that restore makes exactly the expected writes, including none
        // when the migrated value is valid.
        EXPECT_EQ(prefs.writeCount() - before, c.writes);
    }
}

TEST(ReactionSpeed, SecondRestoreReadsWhatFirstStored) {
    MemoryPreferences prefs;
    prefs.set(kSpeed, std::int64_t{1});
    EXPECT_EQ(restore(prefs), ReactionSpeed::fast);
    const int before = prefs.writeCount();
    EXPECT_EQ(restore(prefs), ReactionSpeed::fast);
    // The first restore set the flag, so the second reads the stored speed and writes nothing.
    EXPECT_EQ(prefs.writeCount(), before);
}

}  // namespace
}  // namespace morvi
