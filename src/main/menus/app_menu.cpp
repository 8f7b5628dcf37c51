/*
 * Builds the application menu from one table of entries and relabels it from the same table, so
 * both always agree. Clicks on its items reach handle_app_menu_event.
 */
#include "menus/app_menu.h"

#include <array>

#include "moment/moment.h"
#include "state/app_menu.h"
#include "windows/main_window.h"

namespace morvi {
namespace {

struct AppMenuEntry {
    const char* id;
    const char* label_key;
    const char* accelerator;
};

// The one list of the application menu's entries, built and relabelled from it.
constexpr std::array<AppMenuEntry, 2> kAppMenuEntries{{
    {kAppSettingsItem, "app-settings", "Ctrl+,"},
    {kAppQuitItem, "quit", "Ctrl+Q"},
}};

fw::MenuItem app_menu_item(const AppMenuEntry& entry, std::string_view language) {
    // Every entry is enabled and takes its accelerator from the table.
    return fw::MenuItem{entry.id, moment::label(language, entry.label_key), true,
                        entry.accelerator};
}

}  // namespace

fw::Menu build_app_menu(fw::Host& host, std::string_view language) {
    // The binding needs exactly two entries, so adding one to the table without changing this line
    // fails to compile.
    const auto& [settings, quit] = kAppMenuEntries;
    fw::Menu menu{"Morvi",
                  {app_menu_item(settings, language), fw::MenuItem::separator(),
                   app_menu_item(quit, language)}};
    // Registers the two item ids as AppMenu state, where other code looks them up to relabel.
    host.manage<AppMenu>(kAppSettingsItem, kAppQuitItem);
    return menu;
}

void relabel_app_menu(fw::Host& host, std::string_view language) {
    for (const AppMenuEntry& entry : kAppMenuEntries) {
        // Failures are let pass, so a host without an application menu simply keeps no labels.
        fw::ignore_failure(
            host.set_menu_item_text(entry.id, moment::label(language, entry.label_key)));
    }
}

void handle_app_menu_event(fw::Host& host, const std::string& id) {
    // Every menu click reaches every handler, so ids from the tray fall through both tests and do
    // nothing.
    if (id == kAppSettingsItem) {
        emit_control(host, "settings", true);
    } else if (id == kAppQuitItem) {
        host.exit(0);
    }
}

}  // namespace morvi
