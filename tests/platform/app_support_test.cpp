#include "platform/app_support.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/json_file_preferences.h"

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
    void SetUp() override {
        if (const char* home = std::getenv("HOME"))
            saved_ = home;
    }
    void TearDown() override {
        if (saved_) {
            setenv("HOME", saved_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

  private:
    std::optional<std::string> saved_;
};

TEST_P(AppSupportTest, FoldersFollowHome) {
    const auto& home = GetParam().home;
    if (home) {
        setenv("HOME", home->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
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
