/*
 * Checks load_stored_settings against an in-memory Preferences. Nothing stored gives the defaults.
 * A value of the expected type and range is read from its key. A value of the wrong type or
 * outside the range falls back to the default. A one-time migration writes the reaction speed
 * back. Keys are written by their full versioned names, so renaming a key makes these tests fail.
 */
#include "core/stored_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "preferences/memory_preferences.h"

namespace morvi {
namespace {

// Copies the text's characters as bytes, the form in which the sound settings are accepted.
Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One key with the value to store under it.
struct Stored {
    std::string key;
    PreferenceValue value;
};

void store(Preferences& preferences, const std::vector<Stored>& values) {
    for (const auto& [key, value] : values)
        preferences.set(key, value);
}

TEST(StoredSettings, EmptyPreferencesGiveTheDefaults) {
    MemoryPreferences preferences;
    const StoredSettings settings = load_stored_settings(preferences);
    EXPECT_EQ(settings.detectionMode, DetectionMode::mouth);
    EXPECT_EQ(settings.reactionSpeed, ReactionSpeed::balanced);
    EXPECT_FALSE(settings.detail);
    EXPECT_TRUE(settings.fingerFallback);
    // Sound settings are compared through their JSON against a default-constructed
    // SoundPreferences.
    EXPECT_EQ(settings.soundPreferences.json(), SoundPreferences{}.json());
}

TEST(StoredSettings, ReadsEachStoredValue) {
    MemoryPreferences preferences;
    // Mode 1 reads as face and speed 2 as patient; with the migration flag already set, the stored
    // speed is taken as it stands.
    store(preferences,
          {
              {"morvi.native.detection-mode.v1", std::int64_t{1}},
              {"morvi.native.reaction-speed.v1", std::int64_t{2}},
              {"morvi.native.reaction-speed.migrated.v2", true},
              {"morvi.native.detail.v1", true},
              {"morvi.native.fallback.v1", false},
              {"morvi.native.sound.v1", bytes(R"({"enabled":true,"preset":3,"volume":0.5})")},
          });
    const StoredSettings settings = load_stored_settings(preferences);
    EXPECT_EQ(settings.detectionMode, DetectionMode::face);
    EXPECT_EQ(settings.reactionSpeed, ReactionSpeed::patient);
    EXPECT_TRUE(settings.detail);
    EXPECT_FALSE(settings.fingerFallback);
    // The stored sound JSON comes back unchanged.
    EXPECT_EQ(settings.soundPreferences.json(), R"({"enabled":true,"preset":3,"volume":0.5})");
}

TEST(StoredSettings, UnusableValuesFallBackToTheDefaults) {
    MemoryPreferences preferences;
    // Each value has a type or range the loader refuses: mode 2, the detail flag as an integer,
    // the fallback flag as a string.
    store(preferences,
          {
              {"morvi.native.detection-mode.v1", std::int64_t{2}},
              {"morvi.native.detail.v1", std::int64_t{1}},
              {"morvi.native.fallback.v1", std::string("no")},
              // Sound settings live in a data value; the same text as a string is not theirs.
              {"morvi.native.sound.v1", std::string(R"({"enabled":true,"preset":3,"volume":0.5})")},
          });
    const StoredSettings settings = load_stored_settings(preferences);
    EXPECT_EQ(settings.detectionMode, DetectionMode::mouth);
    EXPECT_FALSE(settings.detail);
    EXPECT_TRUE(settings.fingerFallback);
    EXPECT_EQ(settings.soundPreferences.json(), SoundPreferences{}.json());

    // A negative mode is also out of range, and sound JSON without preset and volume is refused
    // whole instead of being merged with the defaults.
    preferences.set("morvi.native.detection-mode.v1", std::int64_t{-1});
    preferences.set("morvi.native.sound.v1", bytes(R"({"enabled":true})"));
    const StoredSettings again = load_stored_settings(preferences);
    EXPECT_EQ(again.detectionMode, DetectionMode::mouth);
    EXPECT_EQ(again.soundPreferences.json(), SoundPreferences{}.json());
}

TEST(StoredSettings, RestoresTheReactionSpeedOnceAndWritesItBack) {
    // An existing installation in face mode that never stored a speed reacted fast.
    MemoryPreferences preferences;
    // Face mode stored, with neither a speed nor the migration flag.
    preferences.set("morvi.native.detection-mode.v1", std::int64_t{1});
    EXPECT_EQ(load_stored_settings(preferences).reactionSpeed, ReactionSpeed::fast);
    // Loading writes the restored speed back as 0 and sets the flag, so the restore happens only
    // once.
    EXPECT_EQ(preferences.getInteger("morvi.native.reaction-speed.v1"), 0);
    EXPECT_EQ(preferences.getBool("morvi.native.reaction-speed.migrated.v2"), true);
}

}  // namespace
}  // namespace morvi
