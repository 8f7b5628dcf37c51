/*
 * Reads desktop state for the engine: GTK's animation setting, logind's sleep signal, a settings
 * program started through start_program, and a level computed from sysfs thermal zones. The
 * system-bus connection and its single subscription are made by the first successful observeSleep
 * and released together in the destructor. The sleep handlers live in a heap block that the
 * subscription owns and frees through freeHandlers.
 */
#include "desktop/linux_workspace.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "desktop/thermal_state.h"
#include "files/user_programs.h"

namespace morvi {

namespace {

struct SleepHandlers {
    std::function<void()> willSleep;
    std::function<void()> didWake;
};

void prepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, gpointer data) {
    // A signal whose body is not a single boolean is ignored rather than read with the wrong
    // format.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean starting = FALSE;
    g_variant_get(parameters, "(b)", &starting);
    const auto* handlers = static_cast<const SleepHandlers*>(data);
    // PrepareForSleep carries true before the system sleeps and false after it wakes.
    if (starting)
        handlers->willSleep();
    else
        handlers->didWake();
}

void freeHandlers(gpointer data) {
    // Passed as the subscription's free function, so GLib deletes the handlers once the
    // subscription is dropped.
    delete static_cast<SleepHandlers*>(data);
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(std::filesystem::path thermalRoot,
                               std::filesystem::path privacySettings)
    : thermalRoot_{std::move(thermalRoot)}, privacySettings_{std::move(privacySettings)} {}

LinuxWorkspace::~LinuxWorkspace() {
    // Nothing was connected when observeSleep never ran or its bus lookup failed.
    if (systemBus_ == nullptr)
        return;
    g_dbus_connection_signal_unsubscribe(systemBus_, subscription_);
    g_object_unref(systemBus_);
}

bool LinuxWorkspace::reduceMotion() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr)
        return false;
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    return !animations;
}

void LinuxWorkspace::observeSleep(std::function<void()> willSleep, std::function<void()> didWake) {
    // After a successful call, later handlers are dropped.
    if (systemBus_ != nullptr)
        return;
    GError* error = nullptr;
    systemBus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (systemBus_ == nullptr) {
        // On failure the error is freed and systemBus_ stays null, so a later call tries to
        // connect again.
        g_error_free(error);
        return;
    }
    subscription_ = g_dbus_connection_signal_subscribe(
        systemBus_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, prepareForSleep,
        new SleepHandlers{std::move(willSleep), std::move(didWake)}, freeHandlers);
}

void LinuxWorkspace::openCameraPrivacySettings() {
    if (!g_file_test(privacySettings_.c_str(), G_FILE_TEST_IS_EXECUTABLE))
        return;
    // The panel runs on its own; whether it started is not reported anywhere.
    (void)start_program({privacySettings_.string(), "camera"}, started_file_mask());
}

std::int32_t LinuxWorkspace::thermalState() {
    return thermalStateOf(readThermalZones(thermalRoot_));
}

}  // namespace morvi
