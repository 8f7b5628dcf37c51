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

TEST(AppUri, OnlyTheApplicationsSchemeIsTheApplications) {
    EXPECT_TRUE(is_app_uri(page_uri("index.html")));
    EXPECT_TRUE(is_app_uri("morvi://localhost/fonts/x.woff2"));
    for (const char* elsewhere :
         {"http://127.0.0.1:8080/", "https://morvi/", "data:text/html,x", "about:blank",
          "morvi:", "MORVI://localhost/", "file:///morvi://", ""}) {
        EXPECT_FALSE(is_app_uri(elsewhere)) << elsewhere;
    }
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
