/*
 * Tests the reader and writer for blur animation JSON and the cue style table. read_blur_animation
 * accepts either a three-element array or an object with blur, fadeIn and fadeOut in any order. It
 * reports failure through an empty animation plus a non-empty error. read_animation_argument takes
 * the optional animation key out of a whole argument object and is checked the same way. The style
 * checks pin every name to its numeric code.
 */
#include <string>

#include <gtest/gtest.h>

#include "cue/blur_animation_json.h"
#include "cue/cue_style.h"

namespace morvi::cue {
namespace {

TEST(BlurAnimationReader, AcceptsTheObjectAndTheArrayForm) {
    const struct {
        const char* text;
        BlurAnimation read;
    } cases[] = {
        {R"([2.7, 300, 400])", {2.7, 300, 400}},
        {R"({"blur": 3, "fadeIn": 500, "fadeOut": 600})", {3.0, 500, 600}},
        {R"({"fadeOut": 6, "extra": [1, {"blur": 1}], "blur": 0.1, "fadeIn": 0})", {0.1, 0, 6}},
        {R"({"blur": -1e3, "fadeIn": 9000, "fadeOut": 1})", {-1000.0, 9000, 1}},
    };
    for (const auto& c : cases) {
        const BlurAnimationReading reading = read_blur_animation(c.text);
        ASSERT_TRUE(reading.animation) << c.text << ": " << reading.error;
        EXPECT_EQ(reading.animation->blur, c.read.blur) << c.text;
        EXPECT_EQ(reading.animation->fadeIn, c.read.fadeIn) << c.text;
        EXPECT_EQ(reading.animation->fadeOut, c.read.fadeOut) << c.text;
    }
}

// The fades must be non-negative integers that fit in 64 unsigned bits, so 1.5, 300.0, -300, true
// and one past the largest 64-bit value are all refused. Any repeated key, even an unknown one,
// also fails. So do a missing fade, a non-number blur, an array that is not exactly three long,
// and broken JSON.
TEST(BlurAnimationReader, RefusesMissingRepeatedAndMistypedValues) {
    for (const char* text : {
             R"({"blur": 2.7, "fadeIn": 1.5, "fadeOut": 400})",
             R"({"blur": 2.7, "blur": 3, "fadeIn": 300, "fadeOut": 400})",
             R"({"blur": 2.7, "fadeIn": 300, "fadeOut": 400, "note": 1, "note": 2})",
             R"({"blur": 2.7, "fadeIn": 300})",
             R"({"blur": "2.7", "fadeIn": 300, "fadeOut": 400})",
             R"({"blur": null, "fadeIn": 300, "fadeOut": 400})",
             R"({"blur": 2.7, "fadeIn": -300, "fadeOut": 400})",
             R"({"blur": 2.7, "fadeIn": 300.0, "fadeOut": 400})",
             R"({"blur": 2.7, "fadeIn": 300, "fadeOut": 18446744073709551616})",
             R"({"blur": 2.7, "fadeIn": true, "fadeOut": 400})",
             R"([2.7, 300])",
             R"([2.7, 300, 400, 500])",
             R"([2.7, 300, "400"])",
             R"(4)",
             R"({"blur": 2.7,)",
         }) {
        const BlurAnimationReading reading = read_blur_animation(text);
        EXPECT_FALSE(reading.animation) << text;
        EXPECT_FALSE(reading.error.empty()) << text;
    }
}

// A missing animation key and a null one are both accepted, and both yield no animation.
TEST(AnimationArgument, IsOptionalAndReadFromTheWholeArgumentText) {
    for (const char* args : {R"({"style": "soft-focus", "intensity": 2})",
                             R"({"style": "soft-focus", "intensity": 2, "animation": null})"}) {
        const AnimationArgument argument = read_animation_argument(args);
        EXPECT_TRUE(argument.ok) << args;
        EXPECT_FALSE(argument.animation) << args;
    }

    // Only a repeat inside the animation value, or of the animation key itself, refuses the
    // argument; the repeat under x does not.
    const AnimationArgument given = read_animation_argument(
        R"({"animation": {"blur": 2, "fadeIn": 300, "fadeOut": 400}, "x": {"blur": 1, "blur": 2}})");
    ASSERT_TRUE(given.ok) << given.error;
    EXPECT_EQ(given.animation->fadeOut, 400u) << "a repeat elsewhere is not the animation's";

    for (const char* args : {
             R"({"animation": {"blur": 2, "fadeIn": 300, "fadeOut": 400, "blur": 9}})",
             R"({"animation": [2, 300, 400], "animation": null})",
             R"({"animation": {"blur": 2, "fadeIn": 300}})",
             R"({"animation": "soft"})",
             R"([1, 2])",
         }) {
        const AnimationArgument argument = read_animation_argument(args);
        EXPECT_FALSE(argument.ok) << args;
        EXPECT_FALSE(argument.error.empty()) << args;
    }
}

// The written keys follow the order blur, fadeIn, fadeOut, with no spaces.
TEST(BlurAnimationWriter, WritesTheKeysInOrder) {
    EXPECT_EQ(blur_animation_json(BlurAnimation{2.7, 300, 400}).dump(),
              R"({"blur":2.7,"fadeIn":300,"fadeOut":400})");
}

// Names must match exactly. An unknown name maps to code 0, the same code as lavender-vignette, so
// is_cue_style is needed to tell them apart.
TEST(CueStyles, NamesAndCodesAreExact) {
    const struct {
        const char* name;
        bool known;
        int code;
    } cases[] = {
        {"lavender-vignette", true, 0}, {"soft-focus", true, 1},   {"desaturate", true, 2},
        {"ambient-glow", true, 3},      {"wash-focus", true, 4},   {"color-wash", true, 5},
        {"Soft-Focus", false, 0},       {"soft-focus ", false, 0}, {"", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_cue_style(c.name), c.known) << c.name;
        EXPECT_EQ(native_style_code(c.name), c.code) << c.name;
    }
    // The intensity clamps into 1 to 3 at both ends.
    EXPECT_EQ(clamp_cue_intensity(0), 1);
    EXPECT_EQ(clamp_cue_intensity(2), 2);
    EXPECT_EQ(clamp_cue_intensity(255), 3);
}

}  // namespace
}  // namespace morvi::cue
