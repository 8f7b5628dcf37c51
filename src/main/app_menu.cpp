/*
 * Builds the application menu with a settings item and a quit item in the given language, and
 * routes their clicks; any other id is ignored.
 */
#include "app_menu.h"

#include "moment.h"
#include "shell_state.h"
#include "tray.h"

namespace morvi {

fw::Menu build_app_menu(fw::Host& host, std::string_view language) {
    fw::Menu menu{
        "Morvi",
        {fw::MenuItem{kAppSettingsItem, moment::label(language, "app-settings"), true, "Ctrl+,"},
         fw::MenuItem::separator(),
         fw::MenuItem{kAppQuitItem, moment::label(language, "quit"), true, "Ctrl+Q"}}};
    // Records the two item ids on the host so other code can find this menu's items.
    host.manage<AppMenu>(kAppSettingsItem, kAppQuitItem);
    return menu;
}

void handle_app_menu_event(fw::Host& host, const std::string& id) {
    if (id == kAppSettingsItem) {
        emit_control(host, "settings", true);
    } else if (id == kAppQuitItem) {
        host.exit(0);
    }
}

}  // namespace morvi
