#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/environment.h"

namespace morvi {

// The interface language's rules, the same for the shell's menus and the engine's dialogs. A
// language is "de" or "en".

// "de" for a tag that starts with "de" in any letter case (white space around it ignored), "en"
// for any other, the empty tag included.
std::string language_from_tag(std::string_view tag);

// The system's first preferred language tag, from the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set and not empty: "de_AT.UTF-8" gives "de-AT"; "C", "POSIX" and no variable
// give the empty text. Invalid UTF-8 becomes U+FFFD.
std::string preferred_language_tag(const Environment& environment);

// The language of the system's preferred tag.
std::string system_language_code(const Environment& environment);

// The language the locale file's content names: "de" or "en" with nothing but white space
// around it; nothing for any other content.
std::optional<std::string> language_in_locale_file(std::string_view content);

}  // namespace morvi
