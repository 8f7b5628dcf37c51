/*
 * Reads a blur animation, a number blur and two non-negative whole-millisecond fades, from JSON
 * given either as an object with blur, fadeIn and fadeOut or as a three-element array in that
 * order; it writes the animation back in the object form. Parsing runs through a callback that
 * records each key repeated inside an object, together with the object's place, because the parsed
 * object keeps one member per key. The readers then refuse an object with repeats, missing keys or
 * wrong types, with texts from read_value starting with animation:.
 */
#include "cue/blur_animation_json.h"

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace morvi::cue {
namespace {

using nlohmann::json;

// A key met twice in one object: the object's place (its chain of keys and indexes from the
// root, as one text) and the key.
struct RepeatedKey {
    std::string object;
    std::string key;
};

struct ParsedText {
    json value;
    std::vector<RepeatedKey> repeated;
};

// Parses the text as JSON, noting every key that an object holds twice; none when the text is
// not JSON.
std::optional<ParsedText> parse_noting_repeated_keys(std::string_view text) {
    // One open object or array. Its place is fixed when it opens, and keys collects the keys seen
    // so far in an object.
    struct Frame {
        bool object;
        std::string place;
        std::set<std::string> keys;
        std::string key;        // objects: the key whose value comes next
        std::size_t index = 0;  // arrays: the index of the value that comes next
    };
    std::vector<Frame> frames;
    std::vector<RepeatedKey> repeated;
    // Each part is prefixed with its length, so no key can imitate another place.
    auto next_place = [&frames]() -> std::string {
        if (frames.empty()) {
            return {};
        }
        Frame& parent = frames.back();
        // For an array parent, the index is taken and advanced here, which counts nested objects
        // and arrays; plain values are counted by the value event.
        const std::string part = parent.object ? parent.key : std::to_string(parent.index++);
        // For example, the key animation under the root gives /9:animation, and the second element
        // of a root array gives /1:1.
        return parent.place + '/' + std::to_string(part.size()) + ':' + part;
    };
    auto note = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                frames.push_back(Frame{true, next_place(), {}, {}});
                break;
            case json::parse_event_t::array_start:
                frames.push_back(Frame{false, next_place(), {}, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                frames.pop_back();
                break;
            case json::parse_event_t::key: {
                Frame& object = frames.back();
                object.key = parsed.get<std::string>();
                // insert fails for a key already seen in this object, which is the repeat
                // recorded.
                if (!object.keys.insert(object.key).second) {
                    repeated.push_back(RepeatedKey{object.place, object.key});
                }
                break;
            }
            case json::parse_event_t::value:
                if (!frames.empty() && !frames.back().object) {
                    ++frames.back().index;
                }
                break;
        }
        // Returning true keeps every element, so a discarded result can only come from invalid
        // text.
        return true;
    };
    json value = json::parse(text.begin(), text.end(), note, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return ParsedText{std::move(value), std::move(repeated)};
}

std::string place_of_member(std::string_view key) {
    // Gives a root member the same place next_place gives it, so the repeats inside the animation
    // object can be found.
    return '/' + std::to_string(key.size()) + ':' + std::string(key);
}

BlurAnimationReading refused(std::string reason) {
    return BlurAnimationReading{std::nullopt, "animation: " + std::move(reason)};
}

std::optional<std::string> wrong_blur(const json& value) {
    if (!value.is_number()) {
        return "\"blur\" must be a number";
    }
    return std::nullopt;
}

std::optional<std::string> wrong_fade(const json& value, const char* key) {
    // Non-negative integers pass; 150 is accepted, while -5 and 150.5 are refused.
    if (!value.is_number_unsigned()) {
        return std::string("\"") + key + "\" must be a whole number of milliseconds, not negative";
    }
    return std::nullopt;
}

BlurAnimationReading from_values(const json& blur, const json& fade_in, const json& fade_out) {
    // Checks run in the order blur, fadeIn, fadeOut, and the first wrong value is the one
    // answered.
    for (const std::optional<std::string>& wrong :
         {wrong_blur(blur), wrong_fade(fade_in, "fadeIn"), wrong_fade(fade_out, "fadeOut")}) {
        if (wrong) {
            return refused(*wrong);
        }
    }
    return BlurAnimationReading{BlurAnimation{blur.get<double>(), fade_in.get<std::uint64_t>(),
                                              fade_out.get<std::uint64_t>()},
                                {}};
}

// `repeated` holds the keys given twice in this value's own object.
BlurAnimationReading read_value(const json& value, const std::vector<std::string>& repeated) {
    // The array form needs no repeat check, since repeats are recorded only for objects.
    if (value.is_array()) {
        if (value.size() != 3) {
            return refused("an array must hold exactly blur, fadeIn and fadeOut");
        }
        return from_values(value[0], value[1], value[2]);
    }
    if (!value.is_object()) {
        return refused("expected an object or an array [blur, fadeIn, fadeOut]");
    }
    // Any repeated key in this object refuses it, including a key other than the three read.
    if (!repeated.empty()) {
        return refused("\"" + repeated.front() + "\" is given twice");
    }
    for (const char* key : {"blur", "fadeIn", "fadeOut"}) {
        if (!value.contains(key)) {
            return refused(std::string("\"") + key + "\" is missing");
        }
    }
    return from_values(value.at("blur"), value.at("fadeIn"), value.at("fadeOut"));
}

std::vector<std::string> keys_repeated_in(const ParsedText& parsed, const std::string& place) {
    std::vector<std::string> keys;
    for (const RepeatedKey& repeated : parsed.repeated) {
        // Places are compared whole, so repeats inside nested objects do not count for their
        // parent.
        if (repeated.object == place) {
            keys.push_back(repeated.key);
        }
    }
    return keys;
}

}  // namespace

BlurAnimationReading read_blur_animation(std::string_view json_text) {
    const std::optional<ParsedText> parsed = parse_noting_repeated_keys(json_text);
    if (!parsed) {
        return refused("not valid JSON");
    }
    return read_value(parsed->value, keys_repeated_in(*parsed, {}));
}

AnimationArgument read_animation_argument(std::string_view args_json) {
    const std::optional<ParsedText> parsed = parse_noting_repeated_keys(args_json);
    // Arguments that fail to parse or are not an object are refused before any key is read.
    if (!parsed || !parsed->value.is_object()) {
        return AnimationArgument{false, std::nullopt, "the arguments are not a JSON object"};
    }
    // Only a repeated animation key matters at this level; other repeated arguments are let
    // through.
    for (const std::string& key : keys_repeated_in(*parsed, {})) {
        if (key == "animation") {
            return AnimationArgument{false, std::nullopt, "\"animation\" is given twice"};
        }
    }
    const auto found = parsed->value.find("animation");
    // An absent or null animation is no error and answers the default AnimationArgument.
    if (found == parsed->value.end() || found->is_null()) {
        return AnimationArgument{};
    }
    BlurAnimationReading reading =
        read_value(*found, keys_repeated_in(*parsed, place_of_member("animation")));
    if (!reading.animation) {
        return AnimationArgument{false, std::nullopt, std::move(reading.error)};
    }
    return AnimationArgument{true, reading.animation, {}};
}

nlohmann::ordered_json blur_animation_json(const BlurAnimation& animation) {
    // ordered_json keeps the keys in the order blur, fadeIn, fadeOut, giving the object form
    // read_blur_animation accepts.
    return nlohmann::ordered_json{
        {"blur", animation.blur}, {"fadeIn", animation.fadeIn}, {"fadeOut", animation.fadeOut}};
}

}  // namespace morvi::cue
