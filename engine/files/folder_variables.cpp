/*
 * Works out which XDG folder variables must be removed or trimmed so that only values
 * `counts_as_folder` accepts remain, then applies those changes to the process environment.
 * `folder_variable_changes` only reads through the injected `Environment` and returns a list.
 * `clean_folder_variables` feeds it the real process environment and applies each change with
 * `setenv` or `unsetenv`.
 */
#include "files/folder_variables.h"

#include <cstdlib>
#include <string_view>

#include "files/app_support.h"

namespace morvi {

namespace {

constexpr const char* kSingleFolders[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                          "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
constexpr const char* kFolderLists[] = {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

// The list's entries that count, joined again; nothing when none does.
std::optional<std::string> counted_entries(std::string_view list) {
    std::string kept;
    // Entries are taken at each colon; the last one has no colon, so `find` gives npos and
    // `substr` takes the rest. For "a::/b" the entries are "a", "" and "/b"; if only "/b" counts,
    // the result is "/b".
    while (true) {
        const std::size_t end = list.find(':');
        const std::string_view entry = list.substr(0, end);
        if (counts_as_folder(entry)) {
            if (!kept.empty())
                kept += ':';
            kept += entry;
        }
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    // An empty result means no entry counted, so the variable is removed rather than set to the
    // empty text.
    return kept.empty() ? std::nullopt : std::optional<std::string>(kept);
}

}  // namespace

std::vector<VariableChange> folder_variable_changes(const Environment& environment) {
    std::vector<VariableChange> changes;
    for (const char* name : kSingleFolders) {
        const std::optional<std::string> value = environment(name);
        if (value && !counts_as_folder(*value))
            changes.push_back({name, std::nullopt});
    }
    for (const char* name : kFolderLists) {
        const std::optional<std::string> value = environment(name);
        if (!value)
            continue;
        std::optional<std::string> kept = counted_entries(*value);
        // A list whose rebuilt text equals its original value yields no change: "/a:/b" with both
        // entries counting gives "/a:/b" again.
        if (kept != value)
            changes.push_back({name, std::move(kept)});
    }
    return changes;
}

void clean_folder_variables() {
    for (const VariableChange& change : folder_variable_changes(process_environment())) {
        if (change.value)
            setenv(change.name.c_str(), change.value->c_str(), 1);
        else
            unsetenv(change.name.c_str());
    }
}

}  // namespace morvi
