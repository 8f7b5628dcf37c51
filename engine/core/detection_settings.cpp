/*
 * Builds the settings text with nlohmann's ordered JSON, so "mode" always precedes "speed" in the
 * output.
 */
#include "core/detection_settings.h"

#include <nlohmann/json.hpp>

namespace morvi {

std::string detection_settings_json(DetectionMode mode, ReactionSpeed speed) {
    nlohmann::ordered_json object;
    object["mode"] = std::string(name(mode));
    object["speed"] = static_cast<int>(speed);
    return object.dump();
}

}  // namespace morvi
