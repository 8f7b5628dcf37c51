/*
 * Stands in for the tray's StatusNotifierWatcher on the session bus, so that a test can learn
 * which item a given process registers. The constructor exports the watcher object, runs a private
 * GLib main context on its own thread to answer calls, and only then claims the well-known name,
 * throwing if another watcher holds it. On that thread, on_method records each item registration
 * with the caller's process id under mutex_ and wakes await_item. await_item waits up to 30
 * seconds for an entry with the wanted pid and takes it out. on_property reports a host as always
 * present.
 */
#include "notifier_watcher.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace morvi::test {
namespace {

// The watcher's well-known name and object path. The XML below is parsed in the constructor, and
// its only interface is the one exported.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kInterface[] = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Frees the error it is given and throws; a null error leaves the reason empty.
[[noreturn]] void fail(const std::string& what, GError* error) {
    const std::string reason = error == nullptr ? "" : error->message;
    g_clear_error(&error);
    throw std::runtime_error(what + ": " + reason);
}

// The process behind a connection to the bus; 0 when the bus does not know it (any more).
int process_of(GDBusConnection* bus, const gchar* connection) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", connection), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) {
        return 0;
    }
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<int>(pid);
}

}  // namespace

NotifierWatcher::NotifierWatcher() {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus_ == nullptr) {
        fail("no session bus", error);
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    if (node == nullptr) {
        fail("bad watcher interface", error);
    }
    // Static, so the table outlives the registration. With no property setter, every property is
    // read-only.
    static const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
    // Calls are answered in the context that is the thread default while registering.
    context_ = g_main_context_new();
    // The registration dispatches into whichever context is the thread default at this moment,
    // here context_, which the worker thread then runs.
    g_main_context_push_thread_default(context_);
    registration_ = g_dbus_connection_register_object(bus_, kWatcherPath, node->interfaces[0],
                                                      &vtable, this, nullptr, &error);
    g_main_context_pop_thread_default(context_);
    g_dbus_node_info_unref(node);
    if (registration_ == 0) {
        fail("could not export the watcher", error);
    }
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
    // The object is exported and its loop is running before the name is claimed, so a client that
    // sees the name can already reach the watcher.
    GVariant* owned = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kWatcherName, 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (owned == nullptr) {
        fail("could not own the watcher's name", error);
    }
    guint32 reply = 0;
    g_variant_get(owned, "(u)", &reply);
    g_variant_unref(owned);
    if (reply != 1 /* primary owner */) {
        throw std::runtime_error("another StatusNotifierWatcher runs on this bus");
    }
}

// Unregistering first stops new calls. The loop thread is joined before the loop and context it
// uses are released, and the bus is released last.
NotifierWatcher::~NotifierWatcher() {
    g_dbus_connection_unregister_object(bus_, registration_);
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    g_object_unref(bus_);
}

// The predicate is checked under the lock before any wait, so an item registered earlier is found
// at once. The entry is erased, so the earliest entry for a pid is returned first, and a repeat
// call waits for the next one.
std::optional<NotifierItem> NotifierWatcher::await_item(int pid) {
    std::unique_lock lock(mutex_);
    const auto of_pid = [pid](const Registration& registration) { return registration.pid == pid; };
    if (!registered_.wait_for(lock, std::chrono::seconds(30),
                              [&] { return std::ranges::any_of(items_, of_pid); })) {
        return std::nullopt;
    }
    const auto found = std::ranges::find_if(items_, of_pid);
    NotifierItem item = found->item;
    items_.erase(found);
    return item;
}

// Runs on the watcher thread. Every method gets an empty reply, including host registrations,
// which are not recorded.
void NotifierWatcher::on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar* method, GVariant* parameters,
                                GDBusMethodInvocation* invocation, gpointer self) {
    auto* watcher = static_cast<NotifierWatcher*>(self);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // Items name either their object path on the caller's connection or a bus name.
        NotifierItem item = service[0] == '/' ? NotifierItem{sender, service}
                                              : NotifierItem{service, "/StatusNotifierItem"};
        // The pid is looked up before the lock is taken, so the blocking bus call never holds
        // mutex_.
        const int pid = process_of(watcher->bus_, sender);
        {
            std::lock_guard lock(watcher->mutex_);
            watcher->items_.push_back({pid, std::move(item)});
        }
        watcher->registered_.notify_all();
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Any other property, RegisteredStatusNotifierItems included, gets an empty string array.
GVariant* NotifierWatcher::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* property, GError**, gpointer) {
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) {
        return g_variant_new_boolean(TRUE);
    }
    if (g_strcmp0(property, "ProtocolVersion") == 0) {
        return g_variant_new_int32(0);
    }
    return g_variant_new_strv(nullptr, 0);
}

}  // namespace morvi::test
