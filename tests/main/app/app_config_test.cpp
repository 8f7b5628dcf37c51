/*
 * Tests `parse_app_config` against the configuration text from `test::config_file_text`, and tests
 * `host_config`, which turns the parsed configuration into the framework's host settings. Each
 * test parses a fresh copy of the text, so the edits made in one case never reach another. The
 * refusal test edits one fragment per case with `replace` and expects `std::invalid_argument`. The
 * folder test checks how writable or missing run folders map to the data, cache, stored-data and
 * runtime directories.
 */
#include "app/app_config.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "main/support/configured_host.h"

namespace morvi {
namespace {

std::string config_text() {
    return test::config_file_text();
}

// Only the first match is replaced. If the fragment is missing, `ASSERT_NE` records a failure and
// leaves only this helper, so the calling test goes on to parse the unedited text.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST(AppConfig, TheCompiledConfigurationDescribesTheMainWindow) {
    const AppConfig config = parse_app_config(config_text());
    EXPECT_EQ(config.product_name, "Morvi");
    EXPECT_EQ(config.version, "0.2.2");
    EXPECT_FALSE(config.identifier.empty());

    // The expected values are those written in the configuration text; a change there must be
    // mirrored here.
    const fw::WindowOptions& main = config.main_window;
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.page, "index.html");
    EXPECT_EQ(main.title, "Morvi");
    EXPECT_EQ(main.inner_size.width, 680);
    EXPECT_EQ(main.inner_size.height, 800);
    ASSERT_TRUE(main.min_inner_size.has_value());
    EXPECT_EQ(main.min_inner_size->width, 520);
    EXPECT_EQ(main.min_inner_size->height, 760);
    EXPECT_FALSE(main.background_throttling);
    // Everything else keeps the framework's defaults.
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(main.focused);
    EXPECT_TRUE(main.focusable);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorations);
    EXPECT_FALSE(main.transparent);
    EXPECT_FALSE(main.always_on_top);
}

// Permissions are looked up by exact label, and the "Main" case shows that the lookup is
// case-sensitive.
TEST(AppConfig, BothWindowsMayListenAndDragAndNoOtherWindow) {
    const AppConfig config = parse_app_config(config_text());
    for (const char* window : {"main", "hint-overlay"}) {
        EXPECT_TRUE(config.access.allows(window, fw::Permission::listen_events)) << window;
        EXPECT_TRUE(config.access.allows(window, fw::Permission::start_dragging)) << window;
    }
    EXPECT_FALSE(config.access.allows("other", fw::Permission::listen_events));
    EXPECT_FALSE(config.access.allows("Main", fw::Permission::start_dragging));
}

TEST(AppConfig, RefusesUnusableConfigurations) {
    const struct {
        const char* fault;
        const char* from;
        const char* to;
    } cases[] = {
        {"zero width", "\"width\": 680", "\"width\": 0"},
        {"negative height", "\"height\": 800", "\"height\": -800"},
        {"fractional width", "\"width\": 680", "\"width\": 680.5"},
        {"width beyond int", "\"width\": 680", "\"width\": 18446744073709551615"},
        {"float width", "\"width\": 680", "\"width\": 1e300"},
        {"width as text", "\"width\": 680", "\"width\": \"680\""},
        {"missing minimum", "\"minWidth\": 520,", ""},
        {"empty title", "\"title\": \"Morvi\"", "\"title\": \"\""},
        {"throttling as text", "\"backgroundThrottling\": false", "\"backgroundThrottling\": 0"},
        {"unknown permission", "\"window-drag\"", "\"window-close\""},
        {"window list not a list", "[\"main\", \"hint-overlay\"]", "\"main\""},
        {"not JSON", "{", "{{"},
    };
    // Every edit must make parsing throw `std::invalid_argument`; a wrong type, an out-of-range
    // number or a malformed document all count alike.
    for (const auto& c : cases) {
        std::string text = config_text();
        replace(text, c.from, c.to);
        EXPECT_THROW(parse_app_config(text), std::invalid_argument) << c.fault;
    }
}

TEST(AppConfig, TheWebViewSavesOnlyIntoFoldersThatTakeFiles) {
    // Each folder pairs a path with whether it takes files; the last one is the application path
    // marked unwritable.
    const RunFolder data{"/home/ada/.local/share/morvi", true};
    const RunFolder cache{"/home/ada/.cache/morvi", true};
    const RunFolder runtime{"/run/user/1000/morvi", true};
    const RunFolder stuck{"/home/ada/.local/share/morvi", false};
    const struct {
        const char* name;
        RunFolders folders;
        const char* data_dir;
        const char* cache_dir;
        const char* stored_data_dir;  // read through a throwaway copy
        const char* runtime_dir;
    } cases[] = {
        {"all writable",
         {data, cache, runtime},
         "/home/ada/.local/share/morvi",
         "/home/ada/.cache/morvi",
         "",
         "/run/user/1000/morvi"},
        {"an application folder that takes no files",
         {stuck, cache, runtime},
         "",
         "",
         "/home/ada/.local/share/morvi",
         "/run/user/1000/morvi"},
        {"no cache folder",
         {data, {}, runtime},
         "",
         "",
         "/home/ada/.local/share/morvi",
         "/run/user/1000/morvi"},
        {"no application folder", {{}, cache, runtime}, "", "", "", "/run/user/1000/morvi"},
        {"a runtime folder that takes no files",
         {data, cache, {"/run/user/1000/morvi", false}},
         "/home/ada/.local/share/morvi",
         "/home/ada/.cache/morvi",
         "",
         ""},
    };
    // Data and cache paths are used only when both folders exist and take files; otherwise both
    // are cleared, and a writable or stuck application path moves to `stored_data_dir`. The
    // runtime path depends only on its own flag.
    for (const auto& c : cases) {
        const fw::HostConfig host =
            host_config(parse_app_config(config_text()), "/assets", "", c.folders);
        EXPECT_EQ(host.data_dir, c.data_dir) << c.name;
        EXPECT_EQ(host.cache_dir, c.cache_dir) << c.name;
        EXPECT_EQ(host.stored_data_dir, c.stored_data_dir) << c.name;
        EXPECT_EQ(host.runtime_dir, c.runtime_dir) << c.name;
    }
}

TEST(AppConfig, HostConfigurationCarriesTheMainWindowAndTheAccessList) {
    // Empty run folders are enough here, since only the window list, name, access list, asset root
    // and icon are checked.
    const fw::HostConfig host =
        host_config(parse_app_config(config_text()), "/assets", "/icon.png", {});
    // `ASSERT` stops the test before `windows[0]` is read from an empty list.
    ASSERT_EQ(host.windows.size(), 1u);
    EXPECT_EQ(host.windows[0].label, "main");
    EXPECT_EQ(host.name, "Morvi");
    EXPECT_TRUE(host.access.allows("hint-overlay", fw::Permission::listen_events));
    EXPECT_EQ(host.asset_root, "/assets");
    EXPECT_EQ(host.default_icon, "/icon.png");
}

}  // namespace
}  // namespace morvi
