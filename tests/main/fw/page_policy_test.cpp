#include "fw/page_policy.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace morvi::fw {
namespace {

TEST(CommandName, OnlyOneWellFormedJsonStringIsAName) {
    struct Case {
        std::string json;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {R"("close_app")", "close_app"},
        {R"("Gr\u00fc\u00dfe \ud83d\ude00")", "Grüße 😀"},
        {R"("")", ""},
        // A lone surrogate, high or low, at the end or inside: never a name, never cut short.
        {R"("close_app\ud800x")", std::nullopt},
        {R"("close_app\ud800")", std::nullopt},
        {R"("close_app\udc00")", std::nullopt},
        {"\"close_app\xed\xa0\x80x\"", std::nullopt},  // the surrogate as raw UTF-8 bytes
        {"\"close_app\xff\"", std::nullopt},
        {R"("close_app\u0000x")", std::nullopt},
        {"close_app", std::nullopt},
        {R"(["close_app"])", std::nullopt},
        {R"("close_app" "x")", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command_name(c.json), c.name) << c.json;
    }
}

TEST(OwnPage, AWindowMayShowOnlyItsOwnPage) {
    struct Case {
        const char* uri;
        const char* page;
        bool own;
    };
    const Case cases[] = {
        {"morvi://localhost/index.html", "index.html", true},
        {"morvi://localhost/hint-overlay.html", "hint-overlay.html", true},
        // A fragment stays on the page; the main page has a "#" link.
        {"morvi://localhost/index.html#", "index.html", true},
        {"morvi://localhost/index.html#onboarding", "index.html", true},
        // Another page of the set, in either window.
        {"morvi://localhost/hint-overlay.html", "index.html", false},
        {"morvi://localhost/index.html", "hint-overlay.html", false},
        {"morvi://localhost/mac.js", "index.html", false},
        // A path the set does not hold, none at all, or one that only begins like the page's.
        {"morvi://localhost/missing.html", "index.html", false},
        {"morvi://localhost/", "index.html", false},
        {"morvi://localhost", "index.html", false},
        {"morvi://localhost/index.html/", "index.html", false},
        {"morvi://localhost/index.htmlx", "index.html", false},
        {"morvi://localhost//index.html", "index.html", false},
        // A query makes another document; the pages use none.
        {"morvi://localhost/index.html?", "index.html", false},
        {"morvi://localhost/index.html?x#y", "index.html", false},
        // Another host, port or user.
        {"morvi://evil.example/index.html", "index.html", false},
        {"morvi://localhost.evil.example/index.html", "index.html", false},
        {"morvi://LOCALHOST/index.html", "index.html", false},
        {"morvi://localhost:80/index.html", "index.html", false},
        {"morvi://user@localhost/index.html", "index.html", false},
        // Another scheme, or none.
        {"http://localhost/index.html", "index.html", false},
        {"file:///morvi://localhost/index.html", "index.html", false},
        {"data:text/html,morvi://localhost/index.html", "index.html", false},
        {"about:blank", "index.html", false},
        {"morvi:index.html", "index.html", false},
        {"", "index.html", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_own_page(c.uri, c.page), c.own) << c.uri << " for " << c.page;
    }
    EXPECT_TRUE(is_own_page(page_uri("index.html"), "index.html"))
        << "the address a window loads is its own page";
}

TEST(SameSecret, MatchesOnlyTheWholeSecret) {
    const std::string secret = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(same_secret(secret, secret));
    EXPECT_FALSE(same_secret("0123456789abcdef0123456789abcdee", secret));
    EXPECT_FALSE(same_secret(secret.substr(0, 31), secret));
    EXPECT_FALSE(same_secret(secret + "0", secret));
    EXPECT_FALSE(same_secret("", secret));
    EXPECT_FALSE(same_secret("", "")) << "a window without a secret accepts nothing";
}

}  // namespace
}  // namespace morvi::fw
