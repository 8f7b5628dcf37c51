/*
 * Resolving a page path to an asset key and a key to a media type, with the set of existing keys
 * given as a predicate so that no files are needed. An empty or root path, a path without its
 * leading slash, a page without its ".html" and a folder without its "index.html" all land on a
 * key; anything else falls back to "/index.html", or to nothing when that key is missing.
 */
#include "fw/asset_path.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace morvi::fw {
namespace {

TEST(AssetPath, ResolvesKeysAndFallsBackToThePages) {
    // "/fonts" is only a prefix of a key, with no index page under it, so it falls back like any
    // missing path.
    const std::set<std::string> keys{"/index.html", "/mac.css", "/hint-overlay.html",
                                     "/fonts/sans.woff2", "/guide/index.html"};
    const auto exists = [&keys](const std::string& key) { return keys.contains(key); };
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/mac.css", "/mac.css"},
        {"mac.css", "/mac.css"},
        {"/fonts/sans.woff2", "/fonts/sans.woff2"},
        {"/hint-overlay", "/hint-overlay.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/missing.js", "/index.html"},
        {"/fonts", "/index.html"},
        {"/../config/morvi.json", "/index.html"},
        {"/MAC.CSS", "/index.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_asset(c.path, exists), c.key) << "path " << c.path;
    }
}

TEST(AssetPath, NothingWithoutAMainPage) {
    // Without "/index.html" in the set there is nothing to fall back on, so only an exact key
    // resolves.
    const auto only_style = [](const std::string& key) { return key == "/mac.css"; };
    EXPECT_EQ(resolve_asset("/mac.css", only_style), "/mac.css");
    EXPECT_EQ(resolve_asset("/other", only_style), std::nullopt);
    EXPECT_EQ(resolve_asset("", only_style), std::nullopt);
}

TEST(AssetPath, MediaTypeFollowsTheExtension) {
    const struct {
        const char* key;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html"},
        {"/mac.js", "text/javascript"},
        {"/mac.css", "text/css"},
        {"/fonts/fraunces-100-900-italic-latin.woff2", "font/woff2"},
        {"/fonts/FRAUNCES-LICENSE.txt", "text/plain"},
        {"/notes.json", "application/octet-stream"},
        {"/html", "application/octet-stream"},
        {"/index.html.bak", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media_type(c.key), c.type) << c.key;
    }
}

}  // namespace
}  // namespace morvi::fw
