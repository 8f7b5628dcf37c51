#pragma once

#include <string>

namespace morvi::native_bridge {

// Takes over a string the engine returned: copies it, replacing byte sequences that are not
// UTF-8 with U+FFFD, and releases the engine's copy. A null pointer, which the engine returns when
// it could not make the copy, reads as the empty JSON object "{}".
std::string take_string(char* text);

}  // namespace morvi::native_bridge
