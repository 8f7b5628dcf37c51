#pragma once

// The shell's shared records (this folder): one instance each for the whole process, registered
// with the host and handed to every command, handler and thread that needs it. Flags and counters
// are atomics; strings and compound values sit behind their own mutex.

#include <string>
#include <utility>

#include "state/guarded.h"

namespace morvi {

// The interface language, "de" or "en".
struct AppLocale {
    explicit AppLocale(std::string language) : code(std::move(language)) {}
    Guarded<std::string> code;
};

}  // namespace morvi
