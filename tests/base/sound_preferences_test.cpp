/*
 * Tests SoundPreferences' JSON form. json() writes compact text with the keys enabled, preset and
 * volume in that order. decode() gives an empty result unless all three keys are present with the
 * right JSON types, but it keeps stored values without range checks and skips unknown keys.
 */
#include "base/sound_preferences.h"

#include <gtest/gtest.h>

namespace morvi {
namespace {

TEST(SoundPreferences, DefaultsWriteTheCompactText) {
    EXPECT_EQ(SoundPreferences{}.json(), R"({"enabled":false,"preset":1,"volume":0.35})");
}

TEST(SoundPreferences, DecodesWhatItWrites) {
    const SoundPreferences stored{true, 4, 0.8};
    // Round trip: the decoded value, written again, must match the text exactly.
    const auto decoded = SoundPreferences::decode(stored.json());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->json(), R"({"enabled":true,"preset":4,"volume":0.8})");
}

TEST(SoundPreferences, TakesValuesAsStoredAndIgnoresOtherKeys) {
    // A negative preset and a volume of 2 lie outside the defaults yet are kept as given; the
    // extra array key is ignored.
    const auto decoded =
        SoundPreferences::decode(R"({"volume":2,"extra":[1],"preset":-9,"enabled":true})");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->enabled);
    EXPECT_EQ(decoded->preset, -9);
    EXPECT_EQ(decoded->volume, 2.0);
}

TEST(SoundPreferences, RefusesTextWithoutAllThreeTypedKeys) {
    // Refused: empty text, text that is not JSON and an array. Also refused: a missing key, a
    // number for enabled, a fraction or string for preset, a string or null for volume, a preset
    // of 2^64−1, and a volume of 1e999.
    for (const char* text : {
             "",
             "not json",
             "[]",
             R"({"preset":1,"volume":0.35})",
             R"({"enabled":false,"volume":0.35})",
             R"({"enabled":false,"preset":1})",
             R"({"enabled":0,"preset":1,"volume":0.35})",
             R"({"enabled":false,"preset":1.5,"volume":0.35})",
             R"({"enabled":false,"preset":"1","volume":0.35})",
             R"({"enabled":false,"preset":1,"volume":"loud"})",
             R"({"enabled":false,"preset":1,"volume":null})",
             R"({"enabled":false,"preset":18446744073709551615,"volume":0.35})",
             R"({"enabled":false,"preset":1,"volume":1e999})",
         }) {
        EXPECT_FALSE(SoundPreferences::decode(text)) << text;
    }
}

}  // namespace
}  // namespace morvi
