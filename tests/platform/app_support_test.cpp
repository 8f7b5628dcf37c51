#include "platform/app_support.h"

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
    std::string support_folder;
};

void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.name;
}

class AppSupportTest : public ::testing::TestWithParam<HomeCase> {
  protected:
    test::ScopedEnvironment home_{"HOME"};
};

TEST_P(AppSupportTest, FoldersFollowHome) {
    home_.set(GetParam().home);
    const std::filesystem::path expected = GetParam().support_folder;
    EXPECT_EQ(application_support_folder(), expected);
    EXPECT_EQ(morvi_support_folder(), expected / "Morvi");
    EXPECT_EQ(JsonFilePreferences::defaultFile(), expected / "Morvi" / "preferences.json");
}

INSTANTIATE_TEST_SUITE_P(
    Home, AppSupportTest,
    ::testing::Values(HomeCase{"Set", "/home/anna", "/home/anna/Library/Application Support"},
                      HomeCase{"Unset", std::nullopt, "./Library/Application Support"},
                      HomeCase{"Empty", "", "./Library/Application Support"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
