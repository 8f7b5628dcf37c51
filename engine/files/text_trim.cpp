/*
 * Trims white space from both ends of a view without copying, so the result points into the
 * caller's text. Valid UTF-8 is trimmed by whole characters with GLib's Unicode space test;
 * anything else falls back to the six ASCII space bytes, so invalid bytes are never decoded.
 */
#include "files/text_trim.h"

#include <glib.h>

namespace morvi {
namespace {

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_ascii_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return trim_ascii(text);
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) {
        begin = g_utf8_next_char(begin);
    }
    while (begin < end) {
        // Null when no character start lies between begin and end, which ends the trim.
        const char* last = g_utf8_find_prev_char(begin, end);
        if (last == nullptr || !g_unichar_isspace(g_utf8_get_char(last))) {
            break;
        }
        end = last;
    }
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace morvi
