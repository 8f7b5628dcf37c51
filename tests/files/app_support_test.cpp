/*
 * Tests how the home folder and the app's data, cache and runtime folders are chosen. The choosers
 * `choose_home_folder` and `choose_app_folders` are fed their inputs directly from case tables,
 * and the runtime folder's existence check is passed in as a function, so those cases do not
 * depend on the machine. The fixture tests then set HOME and XDG variables in the real process and
 * check the functions that read them: `morvi_support_folder`, `app_folders`, `home_folder` and the
 * preferences file path.
 */
#include "files/app_support.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "preferences/json_file_preferences.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

// One row: HOME's value, the account's home folder and the folder expected; nullopt stands for
// unset or for no folder at all.
struct HomeCase {
    const char* name;
    std::optional<std::string> home;
    std::optional<std::string> account;
    std::optional<std::string> chosen;
};

// gtest prints a failing case by its name alone, rather than by its fields.
void PrintTo(const HomeCase& c, std::ostream* out) {
    *out << c.name;
}

class HomeRule : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeRule, ChoosesAnAbsoluteUtf8FolderOrNone) {
    const HomeCase& c = GetParam();
    // Turns each optional string into the optional `string_view` the chooser takes; the views
    // point into the case's strings, which outlive the call.
    const auto view = [](const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    const auto chosen = choose_home_folder(view(c.home), view(c.account));
    EXPECT_EQ(chosen, c.chosen ? std::optional<std::filesystem::path>(*c.chosen) : std::nullopt);
}

// HOME wins only when it is absolute and valid UTF-8; an empty, relative or non-UTF-8 HOME falls
// back to the account's folder, which must pass the same rules. In "UnusableBoth" each value fails
// one rule, so nothing is chosen.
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

// The variables are given as data, cache, runtime, as "AllVariables" shows; `chosen` holds the
// data, cache and runtime folders expected in the same order.
struct FoldersCase {
    const char* name;
    FolderVariables variables;
    std::optional<std::filesystem::path> home;
    AppFolders chosen;
};

void PrintTo(const FoldersCase& c, std::ostream* out) {
    *out << c.name;
}

// Only "/run/user/1000" exists in these cases.
bool existing(const std::filesystem::path& folder) {
    // Passed to the chooser in place of a filesystem check; only the runtime variable is checked
    // this way, since "/data" and "/cache" count without existing.
    return folder == "/run/user/1000";
}

class FolderRule : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(FolderRule, XdgVariablesThatCountElseTheHomesFolders) {
    const FoldersCase& c = GetParam();
    const AppFolders chosen = choose_app_folders(c.variables, c.home, existing);
    EXPECT_EQ(chosen.data, c.chosen.data);
    EXPECT_EQ(chosen.cache, c.chosen.cache);
    EXPECT_EQ(chosen.runtime, c.chosen.runtime);
}

const std::filesystem::path kHome = "/home/anna";

// With no variables, data and cache fall under the home's ".local/share" and ".cache", and the
// runtime folder becomes "tray" inside the data folder. In "ARuntimeFolderThatDoesNotExist…",
// "/run/user/999" fails the check, so the tray follows the data folder that XDG_DATA_HOME chose:
// "/data/morvi/tray". Without a home, only variables that count give a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderRule,
    ::testing::Values(FoldersCase{"NoVariables",
                                  {},
                                  kHome,
                                  {kHome / ".local/share/morvi", kHome / ".cache/morvi",
                                   kHome / ".local/share/morvi/tray"}},
                      FoldersCase{"AllVariables",
                                  {"/data", "/var/cache/anna", "/run/user/1000"},
                                  kHome,
                                  {"/data/morvi", "/var/cache/anna/morvi", "/run/user/1000/morvi"}},
                      FoldersCase{"VariablesWithoutAHome",
                                  {"/data", "/cache", "/run/user/1000"},
                                  std::nullopt,
                                  {"/data/morvi", "/cache/morvi", "/run/user/1000/morvi"}},
                      FoldersCase{"RelativeOrEmptyVariablesDoNotCount",
                                  {"data", "", "run/user/1000"},
                                  kHome,
                                  {kHome / ".local/share/morvi", kHome / ".cache/morvi",
                                   kHome / ".local/share/morvi/tray"}},
                      FoldersCase{"NotUtf8",
                                  {"/d\xffta", "/c\xc3", std::nullopt},
                                  kHome,
                                  {kHome / ".local/share/morvi", kHome / ".cache/morvi",
                                   kHome / ".local/share/morvi/tray"}},
                      FoldersCase{"ARuntimeFolderThatDoesNotExistLeavesTheTrayInTheDataFolder",
                                  {"/data", std::nullopt, "/run/user/999"},
                                  kHome,
                                  {"/data/morvi", kHome / ".cache/morvi", "/data/morvi/tray"}},
                      FoldersCase{"NoHomeAndNoVariables", {}, std::nullopt, {}},
                      FoldersCase{"OnlyARuntimeFolder",
                                  {std::nullopt, std::nullopt, "/run/user/1000"},
                                  std::nullopt,
                                  {std::nullopt, std::nullopt, "/run/user/1000/morvi"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets HOME and the XDG variables for one test and restores them afterwards.
class AppSupportTest : public ::testing::Test {
  protected:
    // HOME gets no value here, so each test sets or unsets it itself before reading any folder.
    test::ScopedEnvironment home_{"HOME"};
    test::ScopedEnvironment data_{"XDG_DATA_HOME", std::nullopt};
    test::ScopedEnvironment cache_{"XDG_CACHE_HOME", std::nullopt};
    test::ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", std::nullopt};
};

TEST_F(AppSupportTest, FoldersFollowHomeAndTheXdgVariables) {
    // With HOME alone set, every folder derives from it, the preferences file included.
    setenv("HOME", "/home/anna", 1);
    EXPECT_EQ(morvi_support_folder(), std::filesystem::path("/home/anna/.local/share/morvi"));
    EXPECT_EQ(app_folders(process_environment()).cache,
              std::filesystem::path("/home/anna/.cache/morvi"));
    EXPECT_EQ(app_folders(process_environment()).runtime,
              std::filesystem::path("/home/anna/.local/share/morvi/tray"));
    EXPECT_EQ(JsonFilePreferences::defaultFile(),
              std::filesystem::path("/home/anna/.local/share/morvi/preferences.json"));

    // The runtime folder counts only when it exists.
    const TempFolder runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("XDG_CACHE_HOME", "/cache", 1);
    EXPECT_EQ(morvi_support_folder(), std::filesystem::path("/data/morvi"));
    EXPECT_EQ(app_folders(process_environment()).cache, std::filesystem::path("/cache/morvi"));
    EXPECT_EQ(app_folders(process_environment()).runtime, runtime.path() / "morvi");
    // "gone" is never created, so the runtime folder falls back to the tray inside the data
    // folder, which now follows XDG_DATA_HOME.
    setenv("XDG_RUNTIME_DIR", (runtime.path() / "gone").c_str(), 1);
    EXPECT_EQ(app_folders(process_environment()).runtime,
              std::filesystem::path("/data/morvi/tray"));
}

TEST_F(AppSupportTest, WithoutAUsableHomeTheAccountsHomeDecidesNeverTheWorkingFolder) {
    // The expected folder comes from the account database through the same chooser, so the test
    // holds on any machine; it is nullopt when the account has no entry.
    const passwd* account = getpwuid(geteuid());
    const std::optional<std::filesystem::path> expected =
        account != nullptr ? choose_home_folder(std::nullopt, account->pw_dir) : std::nullopt;
    // HOME unset, empty, relative and not UTF-8: each must give the account's folder.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative", "/home/\xff"}) {
        if (home != nullptr) {
            setenv("HOME", home, 1);
        } else {
            unsetenv("HOME");
        }
        EXPECT_EQ(home_folder(), expected) << (home ? home : "unset");
        const auto folder = morvi_support_folder();
        // The folder may be absent when the account has none usable; when present it must be
        // absolute, never taken relative to the working folder.
        if (folder) {
            EXPECT_TRUE(folder->is_absolute());
        }
    }
}

}  // namespace
}  // namespace morvi
