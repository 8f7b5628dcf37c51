/*
 * Writes sound settings as JSON and reads them back. Reading refuses text whose three keys are
 * missing, of the wrong kind, or out of the struct's range.
 */
#include "base/sound_preferences.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace morvi {

std::string SoundPreferences::json() const {
    // ordered_json keeps insertion order, so the text always lists enabled, preset and volume in
    // that order.
    nlohmann::ordered_json object;
    object["enabled"] = enabled;
    object["preset"] = preset;
    object["volume"] = volume;
    return object.dump();
}

std::optional<SoundPreferences> SoundPreferences::decode(std::string_view text) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so yields nothing.
    const auto object = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object())
        return std::nullopt;
    const auto enabled = object.find("enabled");
    const auto preset = object.find("preset");
    const auto volume = object.find("volume");
    if (enabled == object.end() || !enabled->is_boolean())
        return std::nullopt;
    if (preset == object.end() || !preset->is_number_integer())
        return std::nullopt;
    if (volume == object.end() || !volume->is_number())
        return std::nullopt;
    // An integer beyond the signed range has no faithful value here.
    if (preset->is_number_unsigned() &&
        preset->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        // For example, 9223372036854775808 (2^63) fits uint64_t but not int64_t, and is refused
        // here.
        return std::nullopt;
    }
    SoundPreferences result;
    result.enabled = enabled->get<bool>();
    result.preset = preset->get<std::int64_t>();
    result.volume = volume->get<double>();
    // An overflowing literal such as 1e400 parses to infinity, and this check refuses it.
    if (!std::isfinite(result.volume))
        return std::nullopt;
    return result;
}

}  // namespace morvi
