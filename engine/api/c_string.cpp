/*
 * Copies text into a malloc'd buffer with a terminating NUL, or returns null when allocation
 * fails.
 */
#include "api/c_string.h"

#include <cstdlib>
#include <cstring>

namespace morvi {

char* copy_to_c_string(std::string_view text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace morvi
