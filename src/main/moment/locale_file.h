#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace morvi {

// The locale file as the shell uses it (the file itself: platform/locale_file.h). Problems with it
// are reported on standard error, one line each.

// The interface language at start: the locale file's, else the system's.
std::string start_language(const Environment& environment);

// Stores the user's explicit choice; a failure is reported and otherwise ignored. Nothing is
// written in a run whose folder takes no files.
void remember_language(std::string_view language);

// Removes a stored choice; a failure, no stored choice included, is ignored. Nothing is changed in
// a run whose folder takes no files.
void forget_language();

}  // namespace morvi
