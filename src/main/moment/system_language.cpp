#include "moment/system_language.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "moment/moment.h"

namespace morvi {
namespace {

// A locale name is language[_territory][.codeset][@modifier]; the tag keeps language and
// territory.
std::string tag_of_locale(std::string_view locale) {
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
        gchar* valid = g_utf8_make_valid(value->data(), static_cast<gssize>(value->size()));
        value = valid;
        g_free(valid);
    }
    return value;
}

}  // namespace

std::string preferred_language_tag(const Environment& environment) {
    // LANGUAGE lists languages in order of preference, separated by colons.
    if (const std::optional<std::string> list = variable(environment, "LANGUAGE")) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            const std::string_view entry = rest.substr(0, rest.find(':'));
            if (!entry.empty()) {
                return tag_of_locale(entry);
            }
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        }
    }
    constexpr std::array<const char*, 3> kLocaleVariables{"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kLocaleVariables) {
        if (const std::optional<std::string> locale = variable(environment, name);
            locale && !locale->empty()) {
            return tag_of_locale(*locale);
        }
    }
    return {};
}

std::string system_language_code(const Environment& environment) {
    return moment::language_from_tag(preferred_language_tag(environment));
}

fw::CommandResult system_language(const Environment& environment) {
    return fw::CommandResult::value(nlohmann::json(preferred_language_tag(environment)).dump());
}

}  // namespace morvi
