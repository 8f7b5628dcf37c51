#pragma once

#include <string>

namespace morvi {

// The application menu's items, by id.
struct AppMenu {
    const std::string settings_item;
    const std::string quit_item;
};

}  // namespace morvi
