// The application as shipped, under Xvfb with its own session bus, a temporary HOME and no camera:
// its tray menu read and clicked over D-Bus, and its exit. Usage:
//   morvi_shell_integration <morvi> <flush counter library>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app_process.h"
#include "notifier_watcher.h"

namespace morvi::test {
namespace {

std::string app_program;
std::string flush_counter;
NotifierWatcher* watcher = nullptr;

struct Entry {
    std::int32_t id = 0;
    bool separator = false;
    std::string label;
    bool enabled = true;
};

std::vector<Entry> entries_of(GVariant* layout) {
    std::int32_t root = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(layout, "(i@a{sv}@av)", &root, &properties, &children);
    g_variant_unref(properties);
    std::vector<Entry> entries;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        Entry entry;
        GVariant* child_properties = nullptr;
        GVariant* grandchildren = nullptr;
        g_variant_get(child, "(i@a{sv}@av)", &entry.id, &child_properties, &grandchildren);
        const gchar* text = nullptr;
        if (g_variant_lookup(child_properties, "type", "&s", &text)) {
            entry.separator = g_strcmp0(text, "separator") == 0;
        }
        if (g_variant_lookup(child_properties, "label", "&s", &text)) {
            entry.label = text;
        }
        gboolean enabled = TRUE;
        if (g_variant_lookup(child_properties, "enabled", "b", &enabled)) {
            entry.enabled = enabled != FALSE;
        }
        g_variant_unref(child_properties);
        g_variant_unref(grandchildren);
        g_variant_unref(child);
        g_variant_unref(boxed);
        entries.push_back(std::move(entry));
    }
    g_variant_unref(children);
    return entries;
}

// The tray menu as a desktop's tray host sees it, through the item the application registered.
class TrayMenu {
  public:
    explicit TrayMenu(NotifierItem item) : item_(std::move(item)) {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GVariant* menu = call(item_.path, "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), "(v)");
        GVariant* path = nullptr;
        g_variant_get(menu, "(v)", &path);
        menu_path_ = g_variant_get_string(path, nullptr);
        g_variant_unref(path);
        g_variant_unref(menu);
    }
    ~TrayMenu() { g_object_unref(bus_); }

    // The entries once the menu has all of them; the menu is filled in after it is exported.
    std::vector<Entry> entries(std::size_t expected) {
        std::vector<Entry> found;
        for (int attempt = 0; attempt < 400; ++attempt) {
            GVariant* reply = call(menu_path_, "com.canonical.dbusmenu", "GetLayout",
                                   g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
                                   "(u(ia{sv}av))");
            guint32 revision = 0;
            GVariant* layout = nullptr;
            g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
            found = entries_of(layout);
            g_variant_unref(layout);
            g_variant_unref(reply);
            if (found.size() >= expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return found;
    }

    void click(std::int32_t id) {
        g_variant_unref(call(menu_path_, "com.canonical.dbusmenu", "Event",
                             g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u),
                             "()"));
    }

  private:
    GVariant* call(const std::string& path, const char* interface, const char* method,
                   GVariant* arguments, const char* reply_type) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, item_.service.c_str(), path.c_str(), interface, method, arguments,
            G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
        if (reply == nullptr) {
            const std::string reason = error->message;
            g_error_free(error);
            throw std::runtime_error(std::string(method) + " failed: " + reason);
        }
        return reply;
    }

    NotifierItem item_;
    GDBusConnection* bus_ = nullptr;
    std::string menu_path_;
};

struct Expected {
    std::string label;  // empty: a separator
    bool enabled;
};

const std::vector<Expected> kGermanMenu{
    {"Status: bereit", false},
    {"", true},
    {"Morvi öffnen", true},
    {"Pausieren", false},
    {"", true},
    {"Snooze · 15 Minuten", false},
    {"Snooze · 30 Minuten", false},
    {"Snooze · 60 Minuten", false},
    {"", true},
    {"Probe-Hinweis anzeigen", true},
    {"", true},
    {"Einstellungen öffnen", true},
    {"", true},
    {"Morvi beenden", true},
};

const std::vector<Expected> kEnglishMenu{
    {"Status: ready", false},
    {"", true},
    {"Open Morvi", true},
    {"Pause", false},
    {"", true},
    {"Snooze · 15 minutes", false},
    {"Snooze · 30 minutes", false},
    {"Snooze · 60 minutes", false},
    {"", true},
    {"Show a sample cue", true},
    {"", true},
    {"Open Settings", true},
    {"", true},
    {"Quit Morvi", true},
};

class ShellApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        std::filesystem::create_directories(home_);
    }

    void TearDown() override { std::filesystem::remove_all(root_); }

    // The system prefers German; there is no camera to find.
    std::unique_ptr<AppProcess> launch() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The counter is preloaded ahead of the sanitizer's runtime, which it would refuse.
        const std::string asan_options =
            std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0";
        return std::make_unique<AppProcess>(app_program,
                                            std::map<std::string, std::optional<std::string>>{
                                                {"HOME", home_.string()},
                                                {"LANGUAGE", "de"},
                                                {"LC_ALL", std::nullopt},
                                                {"LC_MESSAGES", std::nullopt},
                                                {"LANG", std::nullopt},
                                                {"LD_PRELOAD", flush_counter},
                                                {"MORVI_TEST_FLUSH_LOG", flushes_file().string()},
                                                {"ASAN_OPTIONS", asan_options},
                                            });
    }

    std::filesystem::path flushes_file() const { return root_ / "flushes"; }

    int flushes() const {
        std::ifstream file(flushes_file());
        int count = 0;
        for (std::string line; std::getline(file, line);) {
            count += line == "flush" ? 1 : 0;
        }
        return count;
    }

    void choose_english() {
        const std::filesystem::path folder = home_ / "Library/Application Support/Morvi";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "locale") << "en\n";
    }

    // Reads the tray menu and compares it entry by entry; the id of the last entry, the quit
    // entry.
    static std::optional<std::int32_t> expect_menu(const std::vector<Expected>& expected,
                                                   std::unique_ptr<TrayMenu>& menu) {
        const std::optional<NotifierItem> item = watcher->await_item();
        if (!item) {
            ADD_FAILURE() << "the application registered no tray item";
            return std::nullopt;
        }
        menu = std::make_unique<TrayMenu>(*item);
        const std::vector<Entry> entries = menu->entries(expected.size());
        EXPECT_EQ(entries.size(), expected.size());
        if (entries.size() != expected.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].separator, expected[i].label.empty()) << i;
            if (!expected[i].label.empty()) {
                EXPECT_EQ(entries[i].label, expected[i].label) << i;
                EXPECT_EQ(entries[i].enabled, expected[i].enabled) << expected[i].label;
            }
        }
        return entries.back().id;
    }

    std::filesystem::path root_;
    std::filesystem::path home_;
};

TEST_F(ShellApp, TheTrayMenuReadsInGermanAndItsQuitEntryEndsTheAppAfterOneSave) {
    std::unique_ptr<AppProcess> app = launch();
    std::unique_ptr<TrayMenu> menu;
    const std::optional<std::int32_t> quit = expect_menu(kGermanMenu, menu);
    ASSERT_TRUE(quit.has_value());
    EXPECT_EQ(flushes(), 0);

    menu->click(*quit);
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(flushes(), 1);
}

TEST_F(ShellApp, TheLocaleFileGivesAnEnglishMenuAndSigtermEndsTheAppAfterOneSave) {
    choose_english();
    std::unique_ptr<AppProcess> app = launch();
    std::unique_ptr<TrayMenu> menu;
    ASSERT_TRUE(expect_menu(kEnglishMenu, menu).has_value());

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(flushes(), 1);
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <morvi> <flush counter library>\n", argv[0]);
        return 2;
    }
    morvi::test::app_program = argv[1];
    morvi::test::flush_counter = argv[2];
    morvi::test::NotifierWatcher watcher;
    morvi::test::watcher = &watcher;
    return RUN_ALL_TESTS();
}
