/*
 * Stores grants as entries of windows and permissions; a query passes when any single entry names
 * both.
 */
#include "fw/access_list.h"

#include <algorithm>

namespace morvi::fw {

void AccessList::grant(std::vector<std::string> windows, std::vector<Permission> permissions) {
    entries_.emplace_back(std::move(windows), std::move(permissions));
}

// Both must be in the same entry: granting {"main"} listen and {"other"} drag does not let "main"
// drag.
bool AccessList::allows(const std::string& window, Permission permission) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
        const auto& [windows, permissions] = entry;
        return std::find(windows.begin(), windows.end(), window) != windows.end() &&
               std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
    });
}

}  // namespace morvi::fw
