// The main page asked to store everything again, in the application's test build: the web view
// commits what a page writes in batches, so a batch may end between two writes of one item; the
// page is slowed down after each write until every write lands in a commit of its own, and WebKit's
// database on disk, read all the while, holds every item in every commit, ending as it began.
// Run under with_xvfb.sh and dbus-run-session. Usage:
//   morvi_stored_again_integration <probe on the simulated camera>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "main/fw/integration/probe_process.h"
#include "support/temp_folder.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string probe_program;

using Items = std::map<std::string, std::string>;  // key and value's bytes

bool eventually(const std::function<bool()>& condition, milliseconds patience = seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

// The local storage database in the folder (one origin, one file); empty while there is none.
fs::path database_in(const fs::path& folder) {
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folder, none)) {
        if (entry.path().extension() == ".localstorage") {
            return entry.path();
        }
    }
    return {};
}

// The items as the database holds them on disk (what was committed); nothing when it cannot be
// read now.
std::optional<Items> items_on_disk(const fs::path& database) {
    sqlite3* db = nullptr;
    std::optional<Items> items;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM ItemTable", -1, &rows, nullptr) ==
            SQLITE_OK) {
            items.emplace();
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
                const auto* value = static_cast<const char*>(sqlite3_column_blob(rows, 1));
                (*items)[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
                    std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(rows, 1)));
            }
            if (step != SQLITE_DONE) {
                items.reset();
            }
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return items;
}

TEST(StoringAgain, NeverLeavesAStoredItemMissingOnDisk) {
    const TempFolder root;
    const fs::path home = root.path() / "home";
    fs::create_directories(home);
    std::ofstream(root.path() / "scene") << "hand-at-mouth\n";
    ProbeProcess app(
        probe_program, home.string(),
        {{"MORVI_SIMULATED_CAMERA_SCENE", (root.path() / "scene").string()}, {"LANGUAGE", "de"}},
        (root.path() / "log").string());
    const auto run = [&](const std::string& script) {
        app.send("run " + script);
        return app.await("value ").value_or("no answer");
    };
    ASSERT_TRUE(app.await("ready"));
    // Booted, with its settings and the introduction's end stored, and all of it on disk.
    const fs::path folder = home / ".local/share/morvi/localstorage";
    std::optional<Items> before;
    ASSERT_TRUE(eventually([&] {
        if (run("String(localStorage.length)") != "value 3") {
            return false;
        }
        before = items_on_disk(database_in(folder));
        return before && before->size() == 3;
    })) << run("JSON.stringify(Object.keys(localStorage))");

    // Each write holds the page for longer than the web view waits before it commits.
    ASSERT_EQ(run("(() => { for (const name of ['setItem', 'removeItem']) {"
                  "  const write = Storage.prototype[name];"
                  "  Storage.prototype[name] = function (...args) {"
                  "    const done = write.apply(this, args);"
                  "    for (const until = Date.now() + 700; Date.now() < until;) {}"
                  "    return done; }; }"
                  "  return 'slowed'; })()"),
              "value slowed");
    std::atomic<bool> storing{true};
    int states = 0;
    int changed = 0;
    std::string missing;
    std::thread reader([&] {
        std::optional<Items> last;
        while (storing) {
            const std::optional<Items> now = items_on_disk(database_in(folder));
            if (now && now != last) {
                ++states;
                changed += *now != *before;
                for (const auto& [key, value] : *before) {
                    if (!now->contains(key)) {
                        missing += key + " ";
                    }
                }
                last = now;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
    });
    app.send("control \"store-again\"");
    ASSERT_TRUE(app.await("done control"));
    // Answered once the page is done storing.
    EXPECT_EQ(run("'stored'"), "value stored");
    EXPECT_TRUE(eventually([&] { return items_on_disk(database_in(folder)) == before; }));
    storing = false;
    reader.join();
    EXPECT_EQ(missing, "") << states << " states on disk";
    // The store-again was slowed down enough to show on disk between its writes.
    EXPECT_GT(changed, 0) << states << " states on disk";
    std::cout << states << " states on disk, " << changed << " with an item being stored again\n";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(), 0);
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: morvi_stored_again_integration <simulated probe>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    return RUN_ALL_TESTS();
}
