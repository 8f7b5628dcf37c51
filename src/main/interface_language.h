#pragma once

#include <string>

#include "environment.h"
#include "fw/command.h"
#include "fw/host.h"

namespace morvi {

// The interface language the menus use: a copy of AppLocale's code.
std::string menu_lang(const fw::Host& host);

// The main page reports its language: an explicit choice is remembered in the locale file,
// otherwise the file goes and the system's language applies. Then every menu text is relabelled.
// Answers null, or "Unbekannte Sprache" for an explicit language other than "de" or "en".
fw::CommandResult set_app_locale(fw::Host& host, const Environment& environment,
                                 const std::string& locale, bool is_explicit);

// The system's preferred language tag as a JSON string, possibly empty.
fw::CommandResult system_language(const Environment& environment);

}  // namespace morvi
