#pragma once

#include <filesystem>

#include "platform/environment.h"

namespace morvi {

// The user's home by the engine's rule (HOME when it is an absolute UTF-8 path, else the
// account's home folder), so that every file of Morvi lands in one folder; "." when there is none.
std::filesystem::path home_folder(const Environment& environment);

}  // namespace morvi
