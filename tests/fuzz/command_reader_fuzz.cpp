// Random argument texts for the pages' commands, through the framework's check on the way in and
// then the command argument reader, read as every argument type there is. Every read gives a
// value that is the one in the text or refuses with an argument error naming the command and the
// key; nothing else may happen (a crash, another exception, undefined behaviour under the
// sanitizers).
//
// Reproducible: seed s always makes the same texts. A short run is the default;
//   morvi_command_reader_fuzz --cases 2000000 --seed 7
// (or MORVI_FUZZ_CASES, MORVI_FUZZ_SEED) runs longer. A failure names its case's text.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command_arguments.h"
#include "fw/command.h"

namespace {

using morvi::BlurAnimation;
using morvi::DiagnosticSample;
using morvi::commands::ArgumentError;
using morvi::commands::CommandArguments;
using nlohmann::json;

// Every refusal message must carry this command name; it is handed to both the framework's check
// and the reader.
constexpr char kCommand[] = "fuzz_command";

// The argument keys of the commands, and a few nobody uses.
const std::vector<std::string> kKeys{
    "style",    "intensity",     "animation", "enabled",    "preset",   "volume",
    "preview",  "detail",        "fallback",  "mode",       "speed",    "customDelay",
    "revision", "reducedMotion", "stage",     "visibility", "hasFocus", "running",
    "paused",   "snoozeUntil",   "sample",    "locale",     "explicit", "action",
    "allowed",  "native",        "blur",      "fadeIn",     "fadeOut",  "",
    "Style",    "\u00e9t\u00e9"};

// The places matches uses for an array sample are indexes into this list: sequence 0, videoTime
// 11, lastErrorStage 18 and lastErrorAtMs 19.
const std::vector<std::string> kSampleKeys{
    "sequence",    "timerTotal",    "heartbeatTotal", "videoChangesTotal", "attemptsTotal",
    "errorsTotal", "ipcFailures",   "watchdogTotal",  "restartsTotal",     "running",
    "paused",      "videoTime",     "readyState",     "videoPaused",       "trackLive",
    "trackMuted",  "decodedFrames", "lastErrorKind",  "lastErrorStage",    "lastErrorAtMs"};

// Numbers as the page could write them, around every type's limits and past what a double holds.
const std::vector<std::string> kNumbers{"0",
                                        "-0",
                                        "1",
                                        "-1",
                                        "255",
                                        "256",
                                        "-128",
                                        "2147483647",
                                        "2147483648",
                                        "-2147483648",
                                        "-2147483649",
                                        "4294967295",
                                        "4294967296",
                                        "9223372036854775807",
                                        "9223372036854775808",
                                        "-9223372036854775808",
                                        "-9223372036854775809",
                                        "18446744073709551615",
                                        "18446744073709551616",
                                        "1e2",
                                        "1.0",
                                        "0.5",
                                        "-0.0",
                                        "1.5",
                                        "5e-324",
                                        "1e308",
                                        "1e309",
                                        "-1e309",
                                        "1e-400",
                                        "123456789012345678901234567890",
                                        "0.49999999999999994",
                                        "3",
                                        "800",
                                        "4.0"};

// Besides well-formed strings, this list holds escaped lone surrogates and raw bytes that are not
// UTF-8, which the framework's check may refuse.
const std::vector<std::string> kStrings{R"("")",
                                        R"("blur")",
                                        R"("soft-focus")",
                                        R"("pause")",
                                        R"("de")",
                                        R"("Gr\u00fc\u00dfe")",
                                        R"("\ud83d\ude00")",
                                        R"("\ud800")",
                                        R"("\udc00x")",
                                        R"("a\u0000b")",
                                        "\"\xff\"",
                                        "\"\xed\xa0\x80\"",
                                        R"("\"")",
                                        R"("\\")"};

// These are the entries of kStrings without the invalid ones. They are picked 97% of the time, so
// most texts get past the framework to the reader.
const std::vector<std::string> kValidStrings{R"("")",
                                             R"("blur")",
                                             R"("soft-focus")",
                                             R"("pause")",
                                             R"("de")",
                                             R"("Gr\u00fc\u00dfe")",
                                             R"("\ud83d\ude00")",
                                             R"("\"")",
                                             R"("\\")",
                                             R"("a\u0000b")"};

// Every random choice draws from the one engine in call order. The same seed therefore gives the
// same texts with the same standard library, whose distributions may differ between libraries.
class Texts {
  public:
    explicit Texts(std::uint64_t seed) : random_(seed) {}

    // Both ends are included.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(random_); }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        // The list must not be empty, or the range would be 0 to -1; every list here has entries.
        return from[static_cast<std::size_t>(
            between(0, static_cast<std::int64_t>(from.size()) - 1))];
    }

    // One argument text: mostly an object of known keys, sometimes repeated keys, deep values,
    // other JSON, or damaged text.
    std::string arguments() {
        // 90% of the time the text is an object of command keys, otherwise any value, which can
        // itself be an object or array.
        std::string text = chance(0.9) ? object(0, kKeys) : value(0);
        // A tenth of the texts are damaged after they are built, so most stay JSON and still reach
        // the reader.
        if (chance(0.1)) {
            damage(text);
        }
        return text;
    }

  private:
    std::string object(int depth, const std::vector<std::string>& keys) {
        std::string text = "{";
        // There are 0 to 6 members, so "{}" is possible.
        const std::int64_t members = between(0, 6);
        for (std::int64_t i = 0; i < members; ++i) {
            if (i > 0) {
                text += ',';
            }
            // Written as text, so a key can appear twice.
            text += json(pick(keys)).dump() + ':' + value(depth + 1);
        }
        return text + '}';
    }

    std::string array(int depth, std::int64_t length) {
        std::string text = "[";
        for (std::int64_t i = 0; i < length; ++i) {
            // The comma comes before every element but the first, so length 0 gives "[]".
            text += (i > 0 ? "," : "") + value(depth + 1);
        }
        return text + ']';
    }

    std::string value(int depth) {
        // Past depth 3 only numbers come, which bounds the nesting; deeper texts come only from
        // the bracket case.
        if (depth > 3) {
            return pick(kNumbers);
        }
        // Ten cases of equal chance; 9 falls to the default.
        switch (between(0, 9)) {
            case 0:
                return chance(0.5) ? "true" : "false";
            case 1:
                return "null";
            case 2:
            case 3:
                return pick(kNumbers);
            case 4:
                // Mostly well-formed text; now and then a lone surrogate or invalid bytes.
                return chance(0.97) ? pick(kValidStrings) : pick(kStrings);
            case 5:
                // Mostly 3 elements, the number of places a BlurAnimation is matched by.
                return array(depth, chance(0.5) ? 3 : between(0, 4));
            case 6:
                // Mostly 20 elements, the length of kSampleKeys; 18 to 22 adds arrays short by one
                // or two and long by one or two.
                return array(depth, chance(0.7) ? 20 : between(18, 22));
            case 7:
                return object(depth, chance(0.5) ? kSampleKeys : kKeys);
            case 8: {
                // Four in five draws of this case give a plain number.
                if (!chance(0.2)) {
                    return pick(kNumbers);
                }
                // Nested near and past the framework's limit.
                const auto levels = static_cast<std::size_t>(
                    between(static_cast<std::int64_t>(morvi::fw::kArgumentDepthLimit) - 3,
                            static_cast<std::int64_t>(morvi::fw::kArgumentDepthLimit) + 3));
                // levels nested empty arrays, from three under the limit to three over it, so both
                // sides of the limit are tried.
                return std::string(levels, '[') + std::string(levels, ']');
            }
            default:
                return sample_object(depth);
        }
    }

    // A diagnostic sample with every field present, each mostly of its type.
    std::string sample_object(int depth) {
        std::string text = "{";
        for (const std::string& key : kSampleKeys) {
            // text starts as "{", so its size is above 1 after the first member and every later
            // member gets a comma. 80% of fields are numbers, the rest any value one level deeper.
            text += (text.size() > 1 ? "," : "") + json(key).dump() + ':' +
                    (chance(0.8) ? pick(kNumbers) : value(depth + 1));
        }
        return text + '}';
    }

    void damage(std::string& text) {
        // Empty text has no position to damage, and the range below would be 0 to -1.
        if (text.empty()) {
            return;
        }
        const auto at =
            static_cast<std::size_t>(between(0, static_cast<std::int64_t>(text.size()) - 1));
        switch (between(0, 2)) {
            case 0:
                // Cuts at the position, which drops at least the last character, such as a closing
                // brace.
                text.resize(at);
                break;
            case 1:
                // Any byte from 0 to 255, NUL included.
                text[at] = static_cast<char>(between(0, 255));
                break;
            default:
                // Inserts a string, perhaps an invalid one, in the middle of the text.
                text.insert(at, pick(kStrings));
                break;
        }
    }

    std::mt19937_64 random_;
};

// Counts every failure, while only the first 20 are printed.
int failures = 0;

void fail(const std::string& what, const std::string& text) {
    if (++failures <= 20) {
        std::fprintf(stderr, "failed: %s\n  arguments: %s\n", what.c_str(), text.c_str());
    }
}

// A field of a compound value as written: by name in an object, by place in an array.
const json& field(const json& written, const char* name, std::size_t place) {
    // at throws a json::exception when the name or place is missing or written is no container;
    // matches catches it and reports a mismatch.
    return written.is_array() ? written.at(place) : written.at(name);
}

// The value the reader gave must be the one in the text.
template <class T>
bool matches(const json& written, const T& read) {
    try {
        // Compound values compare only these fields: all three of a BlurAnimation and four of a
        // DiagnosticSample.
        if constexpr (std::is_same_v<T, BlurAnimation>) {
            return matches(field(written, "blur", 0), read.blur) &&
                   matches(field(written, "fadeIn", 1), read.fadeIn) &&
                   matches(field(written, "fadeOut", 2), read.fadeOut);
        } else if constexpr (std::is_same_v<T, DiagnosticSample>) {
            return matches(field(written, "sequence", 0), read.sequence) &&
                   matches(field(written, "videoTime", 11), read.videoTime) &&
                   matches(field(written, "lastErrorStage", 18), read.lastErrorStage) &&
                   matches(field(written, "lastErrorAtMs", 19), read.lastErrorAtMs);
        } else if constexpr (std::is_same_v<T, double>) {
            // Any JSON number matches when its double equals the read one, so "1e2" matches 100.0.
            return written.is_number() && written.get<double>() == read;
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            // The JSON must be an integer, so an integer read from "1.0" or "1e2" counts as a
            // mismatch. Integers compare by value, so a parsed 255 equals a uint8_t 255.
            return written.is_number_integer() && written == json(read);
        } else {
            // bool and std::string compare as JSON values, so a string must come back exactly as
            // written.
            return written == json(read);
        }
    } catch (const json::exception&) {
        return false;  // a field the reader claims to have read is not there
    }
}

template <class T>
void read_as(const CommandArguments& arguments, const json& parsed, const std::string& key,
             const std::string& text) {
    // The replace handler lets a key with invalid bytes still be printed instead of throwing. The
    // key is printed without ASCII escapes, matching what the reader is expected to print.
    const std::string refusal = std::string("invalid argument ") +
                                json(key).dump(-1, ' ', false, json::error_handler_t::replace) +
                                " of " + kCommand + ": ";
    // Each type is read twice, as T and as std::optional<T>; both ways must either give the text's
    // value or be refused.
    for (const bool optional : {false, true}) {
        try {
            if (optional) {
                const std::optional<T> read = arguments.read<std::optional<T>>(key);
                const auto found = parsed.find(key);
                // An absent optional is right only when the key is missing or null.
                if (!read) {
                    if (found != parsed.end() && !found->is_null()) {
                        fail("an optional " + key + " that is there read as absent", text);
                    }
                } else if (found == parsed.end() || !matches(*found, *read)) {
                    fail("the optional " + key + " read as another value", text);
                }
            } else {
                const T read = arguments.read<T>(key);
                const auto found = parsed.find(key);
                // A required read that returns must have found the key, so reading "absent" may
                // only be refused.
                if (found == parsed.end() || !matches(*found, read)) {
                    fail(key + " read as another value", text);
                }
            }
        } catch (const ArgumentError& refused) {
            // A refusal must start with the key and command; what follows the prefix is free.
            if (!std::string_view(refused.what()).starts_with(refusal)) {
                fail(std::string("a refusal that does not name the key: ") + refused.what(), text);
            }
        }
    }
}

void run_case(const std::string& text, long& handed_on) {
    // The framework refuses what is no JSON or too deep before any command sees it.
    if (morvi::fw::argument_fault(kCommand, text)) {
        return;
    }
    ++handed_on;
    try {
        // Only this constructor's refusal reaches the catch below, since read_as catches its own;
        // that refusal names the command but no key.
        const CommandArguments arguments(kCommand, text);
        // The framework passed this text as JSON, so a parse failure here falls to the last catch
        // and counts as a failure.
        const json parsed = json::parse(text);
        // Every key the text has, and one it lacks.
        std::vector<std::string> keys{"absent"};
        // For an array items yields "0", "1" and so on, and for a primitive one empty key.
        // parsed.find gives end() on anything but an object, so reads there may only be refused.
        for (const auto& [key, value] : parsed.items()) {
            keys.push_back(key);
        }
        for (const std::string& key : keys) {
            // Every key is read as each of the ten types, whatever its value.
            read_as<bool>(arguments, parsed, key, text);
            read_as<std::string>(arguments, parsed, key, text);
            read_as<std::uint8_t>(arguments, parsed, key, text);
            read_as<std::uint32_t>(arguments, parsed, key, text);
            read_as<std::int32_t>(arguments, parsed, key, text);
            read_as<std::int64_t>(arguments, parsed, key, text);
            read_as<std::uint64_t>(arguments, parsed, key, text);
            read_as<double>(arguments, parsed, key, text);
            read_as<BlurAnimation>(arguments, parsed, key, text);
            read_as<DiagnosticSample>(arguments, parsed, key, text);
        }
    } catch (const ArgumentError& refused) {
        const std::string prefix = std::string("invalid arguments of ") + kCommand + ": ";
        if (!std::string_view(refused.what()).starts_with(prefix)) {
            fail(std::string("a refusal that does not name the command: ") + refused.what(), text);
        }
    } catch (const std::exception& other) {
        // Any other exception, json's own included, breaks the rule that a read gives a value or
        // an ArgumentError.
        fail(std::string("another exception: ") + other.what(), text);
    }
}

long setting(int argc, char** argv, const char* flag, const char* variable, long fallback) {
    // i + 1 < argc ignores a flag with no value after it. The first occurrence wins, and a flag
    // comes before the environment variable.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            // Base 10; text without digits gives 0, so "--cases abc" runs no cases.
            return std::strtol(argv[i + 1], nullptr, 10);
        }
    }
    const char* value = std::getenv(variable);
    return value != nullptr ? std::strtol(value, nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const long cases = setting(argc, argv, "--cases", "MORVI_FUZZ_CASES", 3000);
    const long seed = setting(argc, argv, "--seed", "MORVI_FUZZ_SEED", 1);
    // A negative seed wraps modulo 2^64, so -1 becomes 2^64 - 1.
    Texts texts(static_cast<std::uint64_t>(seed));
    long handed_on = 0;
    for (long i = 0; i < cases; ++i) {
        // All cases come from one generator in turn, so case i depends on all before it; repeating
        // it needs the same seed and at least i + 1 cases.
        run_case(texts.arguments(), handed_on);
    }
    std::printf("%ld argument texts from seed %ld, %ld past the framework's check: %d failures\n",
                cases, seed, handed_on, failures);
    // Any failure, including those past the 20 printed, makes the exit status 1.
    return failures == 0 ? 0 : 1;
}
