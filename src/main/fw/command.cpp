#include "fw/command.h"

#include <nlohmann/json.hpp>

namespace morvi::fw {

std::string reply_envelope(const CommandResult& result) {
    if (!result.ok()) {
        return nlohmann::json{{"error", result.text()}}.dump();
    }
    if (!nlohmann::json::accept(result.text())) {
        return nlohmann::json{{"error", "command answered with invalid JSON"}}.dump();
    }
    return "{\"value\":" + result.text() + "}";
}

}  // namespace morvi::fw
