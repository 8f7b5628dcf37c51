#pragma once

#include <string_view>

namespace morvi::diagnostics {

// The application's version, as in "0.2.2".
std::string_view app_version();

// The commit the program was built from: 40 lowercase hexadecimal digits, all zeros when it was
// built outside a git checkout. Written into the build on every build, so a rebuild after a new
// commit carries the new one.
std::string_view build_sha();

}  // namespace morvi::diagnostics
