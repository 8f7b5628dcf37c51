/*
 * Tests how CommandArguments turns a command's JSON argument text into typed values. Construction
 * takes the command name and the text and throws ArgumentError unless the text is a JSON object.
 * read<T>(key) then either returns the value or throws ArgumentError whose text names the key, the
 * command and the expected type. The cases cover integers checked against their type's range,
 * plain numbers, optionals, and the two composite values BlurAnimation and DiagnosticSample, each
 * of which may come as an object or as an array.
 */
#include "commands/command_arguments.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace morvi::commands {
namespace {

// The rejection text of reading the key as T from the arguments, or "" when it was read.
template <class T>
std::string rejection(const std::string& arguments, const std::string& key = "v") {
    // Construction and read share one try, so text that is not an object also comes back as
    // rejection text instead of escaping the test.
    try {
        CommandArguments("cmd", arguments).read<T>(key);
        return "";
    } catch (const ArgumentError& rejected) {
        return rejected.what();
    }
}

// One JSON literal and whether each of the three integer types should accept it; a flag is true
// exactly when the rejection text is empty.
struct IntegerCase {
    const char* text;
    bool u8;
    bool i32;
    bool u64;
};

TEST(CommandArguments, IntegersAreJsonIntegersWithinTheirTypesRange) {
    // Worked bounds: 256 is one past the 8-bit maximum, so only uint8 rejects it; -1 fails both
    // unsigned types; 2147483648 is one past the int32 maximum. 1.0 and 1e2 are integral in value
    // yet rejected, so acceptance follows the written form of the JSON number, and a quoted "7",
    // true and null are never integers.
    const IntegerCase cases[] = {
        {"0", true, true, true},
        {"255", true, true, true},
        {"256", false, true, true},
        {"-1", false, true, false},
        {"2147483647", false, true, true},
        {"2147483648", false, false, true},
        {"-2147483648", false, true, false},
        {"-2147483649", false, false, false},
        {"18446744073709551615", false, false, true},
        {"18446744073709551616", false, false, false},  // beyond every integer: a float
        {"1.5", false, false, false},
        {"1.0", false, false, false},
        {"1e2", false, false, false},
        {"\"7\"", false, false, false},
        {"true", false, false, false},
        {"null", false, false, false},
    };
    for (const IntegerCase& c : cases) {
        // For the case "256" the arguments are {"v":256}.
        const std::string arguments = std::string(R"({"v":)") + c.text + "}";
        // Names the failing arguments in any failure message, since one loop runs all the cases.
        SCOPED_TRACE(arguments);
        EXPECT_EQ(rejection<std::uint8_t>(arguments).empty(), c.u8);
        EXPECT_EQ(rejection<std::int32_t>(arguments).empty(), c.i32);
        EXPECT_EQ(rejection<std::uint64_t>(arguments).empty(), c.u64);
    }
    // Both extremes of the 64-bit types are read exactly, with no rounding through double.
    EXPECT_EQ(CommandArguments("cmd", R"({"v":-9223372036854775808})").read<std::int64_t>("v"),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(CommandArguments("cmd", R"({"v":18446744073709551615})").read<std::uint64_t>("v"),
              std::numeric_limits<std::uint64_t>::max());
    // One past the int64 maximum is rejected even though uint64 accepts the same text.
    EXPECT_FALSE(rejection<std::int64_t>(R"({"v":9223372036854775808})").empty());
}

// Every rejection has the form invalid argument "<key>" of <command>: <reason>, with "the key is
// missing" when the key is absent.
TEST(CommandArguments, RejectionsNameTheCommandTheKeyAndTheExpectedType) {
    EXPECT_EQ(rejection<std::uint8_t>(R"({"intensity":300})", "intensity"),
              R"(invalid argument "intensity" of cmd: expected an unsigned 8-bit integer)");
    EXPECT_EQ(rejection<bool>(R"({"detail":true})", "fallback"),
              R"(invalid argument "fallback" of cmd: the key is missing)");
    EXPECT_EQ(rejection<bool>(R"({"v":"true"})"),
              R"(invalid argument "v" of cmd: expected a boolean)");
    // No coercion between JSON types: 1 is not a boolean and "0.5" further down is not a number.
    EXPECT_EQ(rejection<bool>(R"({"v":1})"), R"(invalid argument "v" of cmd: expected a boolean)");
    EXPECT_EQ(rejection<std::string>(R"({"v":null})"),
              R"(invalid argument "v" of cmd: expected a string)");
    EXPECT_EQ(rejection<double>(R"({"v":"0.5"})"),
              R"(invalid argument "v" of cmd: expected a number)");
}

// A double accepts an integer literal as well, so 3 reads as 3.0, and 1e300 passes unchanged.
TEST(CommandArguments, FloatsTakeAnyNumber) {
    EXPECT_EQ(CommandArguments("cmd", R"({"v":3})").read<double>("v"), 3.0);
    EXPECT_EQ(CommandArguments("cmd", R"({"v":-0.25})").read<double>("v"), -0.25);
    EXPECT_EQ(CommandArguments("cmd", R"({"v":1e300})").read<double>("v"), 1e300);
}

// An absent key and an explicit null both give nullopt, but a value of the wrong type is still
// rejected with the inner type's message.
TEST(CommandArguments, OptionalMeansAbsentOrNullButNotMistyped) {
    EXPECT_EQ(CommandArguments("cmd", "{}").read<std::optional<bool>>("v"), std::nullopt);
    EXPECT_EQ(CommandArguments("cmd", R"({"v":null})").read<std::optional<bool>>("v"),
              std::nullopt);
    EXPECT_EQ(CommandArguments("cmd", R"({"v":true})").read<std::optional<bool>>("v"), true);
    EXPECT_EQ(rejection<std::optional<std::int64_t>>(R"({"v":"soon"})"),
              R"(invalid argument "v" of cmd: expected a signed 64-bit integer)");
    // Without optional, null is not accepted for a required bool.
    EXPECT_FALSE(rejection<bool>(R"({"v":null})").empty());
}

// The truncated "{" shows that the whole text must parse as well as be an object.
TEST(CommandArguments, OnlyAnObjectIsAnArgumentObject) {
    for (const char* text : {"[]", "null", "3", "\"x\"", "{"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(CommandArguments("cmd", text), ArgumentError);
    }
}

// The object form reads blur, fadeIn and fadeOut by name in any order and skips other keys such as
// "extra".
TEST(CommandArguments, ReadsAnAnimationAsObjectOrArray) {
    const auto animation = [](const std::string& text) {
        return CommandArguments("show_visual_hint", R"({"animation":)" + text + "}")
            .read<std::optional<BlurAnimation>>("animation");
    };
    const std::optional<BlurAnimation> object =
        animation(R"({"fadeOut":400,"blur":2.7,"fadeIn":300,"extra":"ignored"})");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->blur, 2.7);
    EXPECT_EQ(object->fadeIn, 300u);
    EXPECT_EQ(object->fadeOut, 400u);
    // The array form is positional: [3, 500, 600] gives blur 3.0 and fadeIn 500.
    const std::optional<BlurAnimation> array = animation("[3, 500, 600]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->blur, 3.0);
    EXPECT_EQ(array->fadeIn, 500u);
    EXPECT_EQ(animation("null"), std::nullopt);
}

TEST(CommandArguments, RejectsAFlawedAnimation) {
    // Each entry breaks one rule: a fractional or negative fade, a quoted blur, a missing fadeOut,
    // a repeated blur, an array of two, and a bare number.
    const char* flawed[] = {
        R"({"blur":2,"fadeIn":1.5,"fadeOut":400})",
        R"({"blur":2,"fadeIn":-1,"fadeOut":400})",
        R"({"blur":"2","fadeIn":300,"fadeOut":400})",
        R"({"blur":2,"fadeIn":300})",
        R"({"blur":2,"blur":3,"fadeIn":300,"fadeOut":400})",
        R"([2, 300])",
        R"(4)",
    };
    for (const char* animation : flawed) {
        SCOPED_TRACE(animation);
        const std::string why = rejection<std::optional<BlurAnimation>>(
            std::string(R"({"style":"soft-focus","animation":)") + animation + "}", "animation");
        EXPECT_NE(why.find(R"(invalid argument "animation" of cmd)"), std::string::npos) << why;
    }
    // A repeated key inside the animation is reported by name.
    EXPECT_NE(rejection<std::optional<BlurAnimation>>(
                  R"({"animation":{"blur":2,"blur":3,"fadeIn":300,"fadeOut":400}})", "animation")
                  .find(R"("blur" appears twice)"),
              std::string::npos);
}

// The repeated "a" lies inside "style", which is not read, so only the value being read is checked
// for repeated keys.
TEST(CommandArguments, ARepeatedKeyElsewhereDoesNotTouchTheAnimation) {
    const std::optional<BlurAnimation> animation =
        CommandArguments("cmd",
                         R"({"style":{"a":1,"a":2},"animation":{"blur":2,"fadeIn":3,"fadeOut":4}})")
            .read<std::optional<BlurAnimation>>("animation");
    EXPECT_TRUE(animation);
}

// All twenty sample fields, in the order the array form uses, plus an "unknown" key that the
// object form leaves aside; decodedFrames is negative here to show it is signed.
constexpr char kSampleObject[] =
    R"({"sequence":5,"timerTotal":1,"heartbeatTotal":2,"videoChangesTotal":3,)"
    R"("attemptsTotal":4,"errorsTotal":5,"ipcFailures":6,"watchdogTotal":7,"restartsTotal":8,)"
    R"("running":true,"paused":false,"videoTime":12.5,"readyState":4,"videoPaused":false,)"
    R"("trackLive":true,"trackMuted":false,"decodedFrames":-1,"lastErrorKind":"NotReadable",)"
    R"("lastErrorStage":"start","lastErrorAtMs":1700000000000,"unknown":[1,2]})";

TEST(CommandArguments, ReadsADiagnosticSampleAsObjectOrArray) {
    const DiagnosticSample object =
        CommandArguments("alpha_diagnostic", std::string(R"({"sample":)") + kSampleObject + "}")
            .read<DiagnosticSample>("sample");
    EXPECT_EQ(object.sequence, 5u);
    EXPECT_EQ(object.restartsTotal, 8u);
    EXPECT_TRUE(object.running);
    EXPECT_EQ(object.videoTime, 12.5);
    EXPECT_EQ(object.readyState, 4u);
    EXPECT_TRUE(object.trackLive);
    EXPECT_EQ(object.decodedFrames, -1);
    EXPECT_EQ(object.lastErrorKind, "NotReadable");
    EXPECT_EQ(object.lastErrorStage, "start");
    EXPECT_EQ(object.lastErrorAtMs, 1700000000000);

    // The array gives the fields by position in the order of kSampleObject, so the tenth and
    // eleventh values are running and paused, and the last is lastErrorAtMs.
    const DiagnosticSample array =
        CommandArguments("alpha_diagnostic",
                         R"({"sample":[9,1,2,3,4,5,6,7,8,false,true,0.5,2,true,false,true,7,)"
                         R"("k","s",-3]})")
            .read<DiagnosticSample>("sample");
    EXPECT_EQ(array.sequence, 9u);
    EXPECT_TRUE(array.paused);
    EXPECT_TRUE(array.videoPaused);
    EXPECT_TRUE(array.trackMuted);
    EXPECT_EQ(array.lastErrorAtMs, -3);
}

TEST(CommandArguments, RejectsAFlawedDiagnosticSample) {
    std::string without_muted = kSampleObject;
    // 19 is the exact length of "trackMuted":false, so the key and its comma go and the object
    // stays valid JSON.
    without_muted.replace(without_muted.find(R"("trackMuted":false,)"), 19, "");
    std::string repeated = kSampleObject;
    // Inserted after the opening brace, so "running" appears twice in the same object.
    repeated.insert(1, R"("running":false,)");
    std::string negative_total = kSampleObject;
    // 14 is the length of "timerTotal":1; a negative total must be rejected.
    negative_total.replace(negative_total.find(R"("timerTotal":1)"), 14, R"("timerTotal":-1)");
    const std::string flawed[] = {
        without_muted,
        repeated,
        negative_total,
        R"([9,1,2,3,4,5,6,7,8,false,true,0.5,2,true,false,true,7,"k","s"])",  // 19 values
        R"("sample")",
    };
    for (const std::string& sample : flawed) {
        SCOPED_TRACE(sample);
        EXPECT_NE(rejection<DiagnosticSample>(R"({"sample":)" + sample + "}", "sample")
                      .find(R"(invalid argument "sample" of cmd)"),
                  std::string::npos);
    }
    // A missing field is reported by its own name, not only as a flawed sample.
    EXPECT_NE(rejection<DiagnosticSample>(R"({"sample":)" + without_muted + "}", "sample")
                  .find(R"("trackMuted" is missing)"),
              std::string::npos);
}

}  // namespace
}  // namespace morvi::commands
