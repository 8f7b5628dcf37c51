#pragma once

#include <atomic>
#include <string>

#include "state/guarded.h"

namespace morvi {

// What the tray shows, kept so that a change of language can relabel it: the status line's German
// text and whether the pause entry reads "resume".
struct MenuMemory {
    Guarded<std::string> status_text{"Status: bereit"};
    std::atomic<bool> paused{false};
};

}  // namespace morvi
