#pragma once

#include <string_view>

namespace morvi {

// A NUL-terminated heap copy of `text` for a caller across the C interface, who releases it with
// morvi_native_free_string; null when the memory could not be had.
char* copy_to_c_string(std::string_view text);

}  // namespace morvi
