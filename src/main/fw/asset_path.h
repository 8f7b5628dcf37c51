#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::fw {

// Maps a requested path to the key of an embedded asset (keys begin with "/"). An empty path
// means "/index.html"; a path that is not a key falls back to path + ".html", then
// path + "/index.html", then "/index.html". Nothing when even that is missing.
std::optional<std::string> resolve_asset(std::string_view path,
                                         const std::function<bool(const std::string&)>& exists);

// The media type named by the key's file extension; "application/octet-stream" for others.
std::string_view media_type(std::string_view key);

}  // namespace morvi::fw
