// The desktop's sleep notifications over a private bus that stands in for the system bus, and
// the privacy settings opener with a stand-in program.

#include "desktop/linux_workspace.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/user_programs.h"
#include "support/temp_folder.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

// Runs GLib's default main context until `done` holds; gives up after a long guard against
// hangs.
template <typename Done>
void iterateUntil(Done done) {
    // The 20 s limit fails the test instead of hanging it when an expected signal or file never
    // arrives.
    const gint64 giveUp = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!done()) {
        ASSERT_LT(g_get_monotonic_time(), giveUp) << "gave up waiting";
        // A FALSE return means nothing was dispatched; the 1 ms sleep keeps the loop from spinning
        // while it waits for outside events.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
}

// Opens an authenticated connection that registers as a bus client, so it gets a unique name and
// can own names and emit signals.
GDBusConnection* connect(const char* address) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(connection, nullptr) << (error ? error->message : "");
    if (error)
        g_error_free(error);
    return connection;
}

void emitPrepareForSleep(GDBusConnection* connection, bool starting) {
    // A null destination broadcasts the signal to every subscriber on the bus.
    g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/login1",
                                  "org.freedesktop.login1.Manager", "PrepareForSleep",
                                  g_variant_new("(b)", starting), nullptr);
    // Flushing makes sure the signal has left before the next emit, so the three signals reach the
    // bus in order.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

TEST(LinuxWorkspace, WithoutASystemBusThereAreNoSleepNotificationsAndNoError) {
    // Points the system bus at a socket path that does not exist, so subscribing must fail
    // quietly.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/morvi/system_bus_socket", 1);
    LinuxWorkspace workspace;
    int calls = 0;
    workspace.observeSleep([&] { ++calls; }, [&] { ++calls; });
    // Drains every pending event, so any callback that was going to run has run before the count
    // is checked.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(calls, 0);
}

TEST(LinuxWorkspace, FollowsLogindsPrepareForSleepAndIgnoresOtherSenders) {
    // A private bus stands in for the system bus, and both connections join it.
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    const char* address = g_test_dbus_get_bus_address(bus);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
    GDBusConnection* logind = connect(address);
    GDBusConnection* impostor = connect(address);
    ASSERT_TRUE(logind && impostor);
    // The first connection takes the well-known name org.freedesktop.login1, so only its signals
    // come from the name owner; the impostor emits the same signal from another sender.
    GVariant* owned = g_dbus_connection_call_sync(
        logind, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    g_variant_unref(owned);

    std::vector<std::string> seen;
    {
        // The workspace lives in an inner scope, so it is destroyed before the connections and the
        // bus are taken down.
        LinuxWorkspace workspace;
        workspace.observeSleep([&] { seen.push_back("sleep"); }, [&] { seen.push_back("wake"); });
        emitPrepareForSleep(impostor, true);
        emitPrepareForSleep(logind, true);
        emitPrepareForSleep(logind, false);
        iterateUntil([&] { return seen.size() >= 2; });
        // If the impostor's signal were accepted, the first two entries would be "sleep" twice.
        EXPECT_EQ(seen, (std::vector<std::string>{"sleep", "wake"}));
    }

    g_object_unref(impostor);
    g_object_unref(logind);
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

TEST(LinuxWorkspace, OpensTheCameraPageOfThePrivacySettingsOnlyWhereTheyAreInstalled) {
    TempFolder folder;
    const fs::path record = folder.path() / "arguments";
    const fs::path program = folder.path() / "privacy-settings";
    // The script writes its arguments and umask to a partial file and then renames it, so the
    // record appears complete in one step and the existence check cannot catch it half written.
    std::ofstream{program} << "#!/bin/sh\necho \"$@\" > \"" << record.string() << ".part\"\n"
                           << "umask >> \"" << record.string() << ".part\"\n"
                           << "mv \"" << record.string() << ".part\" \"" << record.string()
                           << "\"\n";
    // Owner read, write and execute make the script runnable.
    fs::permissions(program, fs::perms::owner_all);
    // The application narrows its own mask at start; the program gets the one it started with.
    const mode_t started = started_file_mask();
    // Sets a mask different from the started one, so the recorded value shows whether the program
    // got the start mask or the current one; the old mask is returned and restored below.
    const mode_t own = umask(started == 077 ? 022 : 077);

    // The first workspace names a program that does not exist and must open nothing; only the
    // second may write the record.
    LinuxWorkspace{"/nonexistent", folder.path() / "not-installed"}.openCameraPrivacySettings();
    LinuxWorkspace{"/nonexistent", program}.openCameraPrivacySettings();
    umask(own);
    // The program runs on its own.
    iterateUntil([&] { return fs::exists(record); });
    std::ifstream in{record};
    std::string arguments;
    std::getline(in, arguments);
    EXPECT_EQ(arguments, "camera");
    std::string mask;
    std::getline(in, mask);
    // The umask line is octal, so it is parsed in base 8 before comparing with the start mask.
    EXPECT_EQ(std::stoul(mask, nullptr, 8), started);
}

}  // namespace
}  // namespace morvi
