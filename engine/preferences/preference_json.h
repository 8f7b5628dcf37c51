#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "preferences/preferences.h"

namespace morvi {

// How one preference looks in the preferences file: a Boolean, an integer or a number with a
// fraction (doubles keep their kind even when whole, as 1.0), a string, and data as
// {"data": "<base64>"}.

// Why the file could not hold this entry, if it could not: JSON has no NaN or infinities, and
// its texts must be UTF-8.
std::optional<std::string> json_cannot_hold(std::string_view key, const PreferenceValue& value);

nlohmann::json preference_to_json(const PreferenceValue& value);

// Nothing for a shape no preference is written as.
std::optional<PreferenceValue> preference_from_json(const nlohmann::json& json);

}  // namespace morvi
