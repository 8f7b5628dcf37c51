/*
 * Copies an engine string into a std::string with invalid UTF-8 replaced, then frees both glib's
 * copy and the engine's string.
 */
#include "native/take_string.h"

#include <glib.h>

#include "morvi_native.h"

namespace morvi::native_bridge {

std::string take_string(char* text) {
    if (text == nullptr) {
        return "{}";
    }
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string owned(valid);
    g_free(valid);
    morvi_native_free_string(text);
    return owned;
}

}  // namespace morvi::native_bridge
