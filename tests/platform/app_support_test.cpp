/*
 * Checks how the home folder is chosen and what is built on it. choose_home_folder takes the HOME
 * value and the account's home entry. The table shows that HOME is used only when it is absolute
 * and valid UTF-8, then the account entry under the same rule, and otherwise none. The fixture
 * tests change HOME under a guard that restores it. They check that the support folders and the
 * preferences file follow HOME, and that a bad HOME falls back to the account entry, never to the
 * working folder.
 */
#include "platform/app_support.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/json_file_preferences.h"
#include "support/scoped_environment.h"

namespace morvi {
namespace {

struct HomeCase {
    const char* name;
    std::optional<std::string> home;
    std::optional<std::string> account;
    std::optional<std::string> chosen;
};

void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.name;
}

class HomeRule : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeRule, ChoosesAnAbsoluteUtf8FolderOrNone) {
    const HomeCase& c = GetParam();
    // Turns the owned strings into the views the function takes. The views point into `c`, which
    // outlives the call.
    const auto view = [](const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    const auto chosen = choose_home_folder(view(c.home), view(c.account));
    EXPECT_EQ(chosen, c.chosen ? std::optional<std::filesystem::path>(*c.chosen) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeRule,
    ::testing::Values(HomeCase{"Set", "/home/anna", "/home/other", "/home/anna"},
                      HomeCase{"Unset", std::nullopt, "/home/anna", "/home/anna"},
                      HomeCase{"Empty", "", "/home/anna", "/home/anna"},
                      HomeCase{"Relative", "anna", "/home/anna", "/home/anna"},
                      HomeCase{"NotUtf8", "/home/\xff", "/home/anna", "/home/anna"},
                      HomeCase{"NoAccountEither", std::nullopt, std::nullopt, std::nullopt},
                      HomeCase{"UnusableBoth", ".", "/home/\xc3", std::nullopt},
                      HomeCase{"AccountRelative", std::nullopt, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets HOME for one test and restores it afterwards.
class AppSupportTest : public ::testing::Test {
  protected:
    test::ScopedEnvironment home_{"HOME"};
};

TEST_F(AppSupportTest, FoldersFollowHome) {
    setenv("HOME", "/home/anna", 1);
    const std::filesystem::path expected = "/home/anna/Library/Application Support";
    EXPECT_EQ(application_support_folder(), expected);
    EXPECT_EQ(morvi_support_folder(), expected / "Morvi");
    EXPECT_EQ(JsonFilePreferences::defaultFile(), expected / "Morvi" / "preferences.json");
}

TEST_F(AppSupportTest, WithoutAUsableHomeTheAccountsHomeDecidesNeverTheWorkingFolder) {
    const passwd* account = getpwuid(geteuid());
    // The expected value comes from the real password entry through the same rule, so the test
    // holds on any machine. An account with no entry means none is expected.
    const std::optional<std::filesystem::path> expected =
        account != nullptr ? choose_home_folder(std::nullopt, account->pw_dir) : std::nullopt;
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative", "/home/\xff"}) {
        if (home != nullptr) {
            setenv("HOME", home, 1);
        } else {
            unsetenv("HOME");
        }
        EXPECT_EQ(home_folder(), expected) << (home ? home : "unset");
        const auto support = application_support_folder();
        if (support) {
            EXPECT_TRUE(support->is_absolute());
        }
    }
}

}  // namespace
}  // namespace morvi
