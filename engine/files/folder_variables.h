#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/environment.h"

namespace morvi {

// The XDG folder variables are read by Morvi and by the libraries in its processes alike (GLib,
// Mesa's shader cache, WebKit's processes). Morvi counts a folder only when it is an absolute path
// in valid UTF-8; a library given an empty or relative one would write relative to the working
// folder. Cleaning the environment once at start makes every part of the program follow one rule.

// One change to the environment: the variable set to `value`, or removed (nothing).
struct VariableChange {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const VariableChange&) const = default;
};

// The changes that leave only values that count: a single-folder variable (XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR) that does not count is
// removed; a list (XDG_DATA_DIRS, XDG_CONFIG_DIRS) keeps the entries that count, in their order,
// and is removed when none does. Variables that are not set or already count are not named.
std::vector<VariableChange> folder_variable_changes(const Environment& environment);

// Makes those changes in this process's environment. Only before any other thread runs: changing
// the environment is not safe while another thread may read it.
void clean_folder_variables();

}  // namespace morvi
