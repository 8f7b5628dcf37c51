#pragma once

#include "files/environment.h"
#include "fw/command.h"

namespace morvi {

// The system's preferred language tag as a JSON string, possibly empty.
fw::CommandResult system_language(const Environment& environment);

}  // namespace morvi
