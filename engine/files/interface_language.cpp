/*
 * Derives the interface language, "de" or "en", from a locale-style tag found in the environment
 * or from a locale file's content. `preferred_language_tag` tries LANGUAGE, then LC_ALL,
 * LC_MESSAGES and LANG. Each value's UTF-8 is repaired with GLib before `tag_of_locale` turns the
 * locale name into a tag. `language_from_tag` then reduces that tag to one of the two codes.
 */
#include "files/interface_language.h"

#include <algorithm>
#include <array>

#include <glib.h>

#include "files/text_trim.h"

namespace morvi {
namespace {

// A locale name is language[_territory][.codeset][@modifier]; the tag keeps language and
// territory.
std::string tag_of_locale(std::string_view locale) {
    // Cutting at the first '.' or '@' drops the codeset and modifier: "en_US@x" becomes "en_US"
    // and then "en-US".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") {
        return {};
    }
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// Invalid UTF-8 sequences become U+FFFD.
std::optional<std::string> variable(const Environment& environment, const char* name) {
    std::optional<std::string> value = environment(name);
    if (value) {
        // `g_utf8_make_valid` returns a newly allocated copy, which is copied into the string and
        // then freed.
        gchar* valid = g_utf8_make_valid(value->data(), static_cast<gssize>(value->size()));
        value = valid;
        g_free(valid);
    }
    return value;
}

}  // namespace

std::string language_from_tag(std::string_view tag) {
    const std::string_view trimmed = trim_white_space(tag);
    // Only the first two characters decide: "deu" and "DE-ch" give "de"; "d" gives "en".
    const bool german = trimmed.size() >= 2 && (trimmed[0] == 'd' || trimmed[0] == 'D') &&
                        (trimmed[1] == 'e' || trimmed[1] == 'E');
    return german ? "de" : "en";
}

std::string preferred_language_tag(const Environment& environment) {
    // LANGUAGE lists languages in order of preference, separated by colons.
    if (const std::optional<std::string> list = variable(environment, "LANGUAGE")) {
        std::string_view rest = *list;
        // Empty entries, as in ":de", are skipped. The first non-empty entry decides even when it
        // is "C", whose empty tag then gives "en".
        while (!rest.empty()) {
            const std::string_view entry = rest.substr(0, rest.find(':'));
            if (!entry.empty()) {
                return tag_of_locale(entry);
            }
            // `min` keeps `remove_prefix` in range for the last entry, which has no colon after
            // it.
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        }
    }
    constexpr std::array<const char*, 3> kLocaleVariables{"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kLocaleVariables) {
        // A variable that is set but empty is passed over like an unset one, as is a LANGUAGE that
        // holds only colons.
        if (const std::optional<std::string> locale = variable(environment, name);
            locale && !locale->empty()) {
            return tag_of_locale(*locale);
        }
    }
    return {};
}

std::string system_language_code(const Environment& environment) {
    return language_from_tag(preferred_language_tag(environment));
}

std::optional<std::string> language_in_locale_file(std::string_view content) {
    const std::string_view language = trim_white_space(content);
    // Only an exact match after trimming counts, so "DE" or "de-AT" name no language.
    if (language == "de" || language == "en") {
        return std::string(language);
    }
    return std::nullopt;
}

}  // namespace morvi
