#pragma once

#include <string>
#include <string_view>

#include "fw/host.h"
#include "fw/menu.h"

namespace morvi {

inline constexpr char kAppSettingsItem[] = "app_settings";
inline constexpr char kAppQuitItem[] = "app_quit";

// The application menu, labelled in the language: one submenu "Morvi" with the settings entry and
// the quit entry. Registers AppMenu with the two items.
fw::Menu build_app_menu(fw::Host& host, std::string_view language);

// The two entries' texts again, in the language; a failure (no application menu) changes nothing.
void relabel_app_menu(fw::Host& host, std::string_view language);

// A click on any menu item: the settings entry shows the main window and asks the main page for
// its settings; the quit entry ends the application with code 0. Other ids do nothing.
void handle_app_menu_event(fw::Host& host, const std::string& id);

}  // namespace morvi
