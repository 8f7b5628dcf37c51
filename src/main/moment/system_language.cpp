/*
 * Serialises the preferred language tag through nlohmann::json, so the command returns a quoted,
 * escaped JSON string.
 */
#include "moment/system_language.h"

#include <nlohmann/json.hpp>

#include "files/interface_language.h"

namespace morvi {

fw::CommandResult system_language(const Environment& environment) {
    return fw::CommandResult::value(nlohmann::json(preferred_language_tag(environment)).dump());
}

}  // namespace morvi
