/*
 * Parses a command's argument text as a JSON object while noting, for each argument key, the first
 * key that is repeated anywhere inside its value. The parser callback keeps a stack of levels, one
 * per open object or array, each recording the keys seen there and the key being parsed. Parse
 * failures and non-object texts become ArgumentError naming the command.
 */
#include "commands/command_arguments.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace morvi::commands {
namespace {

using nlohmann::json;

// One open object or array; an array gets keys only in name, since key events occur only inside
// objects.
struct Level {
    std::vector<std::string> keys;  // an array keeps none
    std::string current_key;
};

// Parses the text, noting for each key of the outer object the first key that appears twice
// anywhere inside its value.
json parse_noting_repeats(std::string_view text, std::map<std::string, std::string>& repeats) {
    std::vector<Level> levels;
    const json::parser_callback_t note = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // Arrays are pushed too, so the stack depth always matches the nesting and
                // levels.front() stays the outer object.
                levels.emplace_back();
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels.pop_back();
                break;
            case json::parse_event_t::key: {
                Level& level = levels.back();
                std::string key = parsed.get<std::string>();
                const bool seen =
                    std::find(level.keys.begin(), level.keys.end(), key) != level.keys.end();
                // A repeat in the outer object itself is not recorded; only repeats inside an
                // argument's value are. For {"sample":{"a":1,"a":2}} the entry becomes "sample" ->
                // "a".
                if (seen && levels.size() > 1) {
                    // try_emplace keeps the first repeat found for an argument and ignores later
                    // ones.
                    repeats.try_emplace(levels.front().current_key, key);
                }
                level.keys.push_back(key);
                level.current_key = std::move(key);
                break;
            }
            case json::parse_event_t::value:
                break;
        }
        // Returning true keeps every parsed value.
        return true;
    };
    return json::parse(text, note);
}

}  // namespace

CommandArguments::CommandArguments(std::string command, std::string_view json_text)
    : command_(std::move(command)) {
    try {
        object_ = parse_noting_repeats(json_text, repeated_inside_);
    } catch (const json::exception&) {
        // Any JSON parse exception becomes an ArgumentError that names the command but no key.
        throw ArgumentError("invalid arguments of " + command_ + ": not valid JSON");
    }
    // A valid text that is an array, a string, a number or null is rejected here.
    if (!object_.is_object()) {
        throw ArgumentError("invalid arguments of " + command_ + ": expected a JSON object");
    }
}

void CommandArguments::reject(const std::string& key, const std::string& why) const {
    throw ArgumentError("invalid argument \"" + key + "\" of " + command_ + ": " + why);
}

}  // namespace morvi::commands
