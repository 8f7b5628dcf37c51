#include "fw/page_policy.h"

#include <nlohmann/json.hpp>

namespace morvi::fw {

std::string page_uri(const std::string& page) {
    return std::string(kAssetScheme) + "://localhost/" + page;
}

bool is_own_page(std::string_view uri, const std::string& page) {
    // WebKit hands over addresses in their one serialised form, so the text itself is compared:
    // whatever differs from it in any part is not the page.
    const std::string own = page_uri(page);
    return uri.starts_with(own) && (uri.size() == own.size() || uri[own.size()] == '#');
}

std::optional<std::string> command_name(std::string_view name_json) {
    // The parser refuses invalid UTF-8 and unpaired surrogate escapes.
    const nlohmann::json name = nlohmann::json::parse(name_json, nullptr, false);
    if (!name.is_string()) {
        return std::nullopt;
    }
    std::string text = name.get<std::string>();
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

bool same_secret(std::string_view presented, std::string_view expected) {
    if (presented.size() != expected.size() || expected.empty()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(presented[i] ^ expected[i]);
    }
    return difference == 0;
}

}  // namespace morvi::fw
