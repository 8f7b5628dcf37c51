/*
 * Applies the interface language the main page reports. The choice is saved to or removed from the
 * locale file and written into the AppLocale state. Then the tray and application-menu entries the
 * host has registered are relabelled, using the remembered pause flag and status text. It also
 * answers the page's query for the system language.
 */
#include "interface_language.h"

#include <nlohmann/json.hpp>

#include "locale_file.h"
#include "moment.h"
#include "shell_state.h"
#include "system_language.h"

namespace morvi {

std::string menu_lang(const fw::Host& host) {
    return host.state<AppLocale>().code.get();
}

fw::CommandResult set_app_locale(fw::Host& host, const Environment& environment,
                                 const std::string& locale, bool is_explicit) {
    std::string language;
    if (is_explicit) {
        // Only the two known languages pass, and the locale file is untouched when one is refused.
        if (locale != "de" && locale != "en") {
            return fw::CommandResult::error("Unbekannte Sprache");
        }
        store_locale_file(locale_file(environment), locale);
        language = locale;
    } else {
        remove_locale_file(locale_file(environment));
        // Without an explicit choice the system's language code applies, and the removed file
        // keeps it from overriding later starts.
        language = system_language_code(environment);
    }
    host.state<AppLocale>().code.set(language);

    const std::string lang = menu_lang(host);
    const MenuMemory& memory = host.state<MenuMemory>();
    // The pause flag and status text are read once, so every tray entry is relabelled from the
    // same snapshot.
    const bool paused = memory.paused.load();
    const std::string status = memory.status_text.get();
    // Tray entries are relabelled only when the host yields an AlphaUiState, that is, once the
    // tray has registered it.
    if (const AlphaUiState* tray = host.try_state<AlphaUiState>()) {
        host.set_menu_item_text(tray->open_item, moment::label(lang, "open"));
        host.set_menu_item_text(tray->preview_item, moment::label(lang, "preview"));
        host.set_menu_item_text(tray->settings_item, moment::label(lang, "settings"));
        host.set_menu_item_text(tray->quit_item, moment::label(lang, "quit"));
        // The pause entry shows "resume" while paused, as when it was last set.
        host.set_menu_item_text(tray->pause_item, moment::label(lang, paused ? "resume" : "pause"));
        // The i-th snooze item takes the i-th label key: 15, 30 and 60 minutes in that order.
        const char* snooze_labels[] = {"snooze-15", "snooze-30", "snooze-60"};
        for (std::size_t i = 0; i < tray->snooze_items.size(); ++i) {
            host.set_menu_item_text(tray->snooze_items[i], moment::label(lang, snooze_labels[i]));
        }
        // The status text is remembered in German and translated into the new language only here.
        host.set_menu_item_text(tray->status_item, moment::translate(lang, status));
    }
    if (const AppMenu* menu = host.try_state<AppMenu>()) {
        host.set_menu_item_text(menu->settings_item, moment::label(lang, "app-settings"));
        host.set_menu_item_text(menu->quit_item, moment::label(lang, "quit"));
    }
    return fw::CommandResult::null();
}

fw::CommandResult system_language(const Environment& environment) {
    // Wrapped in a JSON string so that quotes and escapes in the tag stay valid; an empty tag
    // becomes "".
    return fw::CommandResult::value(nlohmann::json(preferred_language_tag(environment)).dump());
}

}  // namespace morvi
