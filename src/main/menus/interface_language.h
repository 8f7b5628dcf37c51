#pragma once

#include <filesystem>
#include <string>

#include "fw/command.h"
#include "fw/host.h"
#include "menus/tray.h"
#include "moment/environment.h"
#include "state/app_locale.h"

namespace morvi {

// The interface language the menus use: a copy of the locale's code.
std::string menu_lang(const AppLocale& locale);

// The main page reports its language: an explicit choice is remembered in the locale file,
// otherwise the file goes and the system's language applies (with an empty path, as in a run
// that saves nothing, the file is left as it is). Then the tray and the application menu are
// relabelled. Answers null, or "Unbekannte Sprache" for an explicit language other than "de" or
// "en".
fw::CommandResult set_app_locale(fw::Host& host, AppLocale& app_locale, Tray& tray,
                                 const Environment& environment,
                                 const std::filesystem::path& locale_file,
                                 const std::string& locale, bool is_explicit);

}  // namespace morvi
