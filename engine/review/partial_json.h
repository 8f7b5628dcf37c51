#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvi {

// The members of a JSON object text that were complete before the text breaks off or goes
// wrong, in order; nothing when the text does not begin as an object. For whole texts the
// ordinary parser is the reader; this only salvages what a damaged one still holds.
std::vector<std::pair<std::string, nlohmann::json>> completeMembers(std::string_view text);

}  // namespace morvi
