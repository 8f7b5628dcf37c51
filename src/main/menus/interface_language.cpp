/*
 * Applies a language the page reports, given the locale state, tray and locale-file path directly
 * rather than looking them up on the host.
 */
#include "menus/interface_language.h"

#include "files/interface_language.h"
#include "menus/app_menu.h"
#include "moment/locale_file.h"

namespace morvi {

std::string menu_lang(const AppLocale& locale) {
    return locale.code.get();
}

fw::CommandResult set_app_locale(fw::Host& host, AppLocale& app_locale, Tray& tray,
                                 const Environment& environment,
                                 const std::filesystem::path& locale_file,
                                 const std::string& locale, bool is_explicit) {
    std::string language;
    if (is_explicit) {
        // Unknown languages are refused before the locale file is touched.
        if (locale != "de" && locale != "en") {
            return fw::CommandResult::error("Unbekannte Sprache");
        }
        store_locale_file(locale_file, locale);
        language = locale;
    } else {
        remove_locale_file(locale_file);
        language = system_language_code(environment);
    }
    // Tray::relabel reads the language from this same AppLocale, so the code must be set before
    // relabelling.
    app_locale.code.set(language);
    tray.relabel();
    relabel_app_menu(host, language);
    return fw::CommandResult::null();
}

}  // namespace morvi
