#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "fw/command.h"

namespace morvi::commands {

// A command's JSON answer, compact; bytes that are not valid UTF-8 become U+FFFD.
inline fw::CommandResult json_answer(const nlohmann::ordered_json& value) {
    return fw::CommandResult::value(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// A text answered as a JSON string (a JSON text from the engine stays a string for the page to
// parse).
inline fw::CommandResult text_answer(const std::string& text) {
    return json_answer(nlohmann::ordered_json(text));
}

}  // namespace morvi::commands
