#pragma once

#include <string>

#include "fw/command.h"
#include "moment/environment.h"

namespace morvi {

// The system's first preferred language tag, from the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set and not empty: "de_AT.UTF-8" gives "de-AT"; "C", "POSIX" and no variable
// give the empty text.
std::string preferred_language_tag(const Environment& environment);

// "de" or "en" for the system's preferred language.
std::string system_language_code(const Environment& environment);

// The system's preferred language tag as a JSON string, possibly empty.
fw::CommandResult system_language(const Environment& environment);

}  // namespace morvi
