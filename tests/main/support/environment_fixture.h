/*
 * Builds an Environment lookup over a fixed map, so a test decides exactly which variables exist.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "moment/environment.h"

namespace morvi::test {

// An environment made of the given variables only.
inline Environment environment_of(std::map<std::string, std::string> variables) {
    return
        [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
            // Names missing from the map read as unset, not as an empty value.
            const auto found = variables.find(name);
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        };
}

}  // namespace morvi::test
