/*
 * Resolves page paths to embedded asset keys and names their media types by extension.
 */
#include "fw/asset_path.h"

#include <array>
#include <utility>

namespace morvi::fw {

std::optional<std::string> resolve_asset(std::string_view path,
                                         const std::function<bool(const std::string&)>& exists) {
    const std::string index = "/index.html";
    if (path.empty() || path == "/") {
        return exists(index) ? std::optional<std::string>(index) : std::nullopt;
    }
    std::string key(path);
    if (key.front() != '/') {
        key.insert(key.begin(), '/');
    }
    const std::string folder = key.back() == '/' ? key : key + "/";
    // Tried in order, and the first hit wins: "docs" tries "/docs", "/docs.html",
    // "/docs/index.html", then "/index.html". A path that already ends in "/" gets no second
    // slash.
    for (const std::string& candidate : {key, key + ".html", folder + "index.html", index}) {
        if (exists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string_view media_type(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain"},
    }};
    for (const auto& [extension, type] : kTypes) {
        // The key must be longer than the extension, so a bare ".js" is octet-stream; the first
        // matching entry wins.
        if (key.size() > extension.size() && key.ends_with(extension)) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace morvi::fw
