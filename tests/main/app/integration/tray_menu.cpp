/*
 * Plays a desktop tray host against the application's notifier item over the session bus. The
 * constructor reads the item's Menu property to learn the object path of the exported menu. After
 * that, entries and click address that path, while item_text addresses the item's own path. Every
 * bus call goes through call, which blocks for up to ten seconds and throws on any failure, so a
 * test stops at the first call the application does not answer.
 */
#include "tray_menu.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace morvi::test {
namespace {

// Flattens only the root's direct children into entries: the root's id and properties, and each
// child's own submenu, are read and dropped. A property a child does not carry keeps the Entry
// default, so an item with no "type" is not a separator and one with no "enabled" is enabled.
std::vector<Entry> entries_of(GVariant* layout) {
    std::int32_t root = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(layout, "(i@a{sv}@av)", &root, &properties, &children);
    g_variant_unref(properties);
    std::vector<Entry> entries;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        // Each child comes boxed in a variant (the av), so it is unwrapped before its (id,
        // properties, children) triple is read.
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

}  // namespace

std::string TrayMenu::item_text(const char* property) {
    GVariant* reply = call(item_.path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), "(v)");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A property of any type other than string yields an empty string rather than an error.
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                           ? g_variant_get_string(value, nullptr)
                           : std::string();
    g_variant_unref(value);
    g_variant_unref(reply);
    return text;
}

TrayMenu::TrayMenu(NotifierItem item) : item_(std::move(item)) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The Menu property holds an object path; g_variant_get_string reads object paths as well as
    // plain strings.
    GVariant* menu = call(item_.path, "org.freedesktop.DBus.Properties", "Get",
                          g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), "(v)");
    GVariant* path = nullptr;
    g_variant_get(menu, "(v)", &path);
    menu_path_ = g_variant_get_string(path, nullptr);
    g_variant_unref(path);
    g_variant_unref(menu);
}

TrayMenu::~TrayMenu() {
    g_object_unref(bus_);
}

std::vector<Entry> TrayMenu::entries(std::size_t expected) {
    std::vector<Entry> found;
    // Up to 400 layouts, 50 ms apart, which is about 20 s plus the time of the calls. When the
    // count never reaches expected, the last layout read is returned instead of an error.
    for (int attempt = 0; attempt < 400; ++attempt) {
        GVariant* reply =
            call(menu_path_, "com.canonical.dbusmenu", "GetLayout",
                 g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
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

void TrayMenu::click(std::int32_t id) {
    // Sends the "clicked" event with an int32 0 as its data and timestamp 0; the empty reply is
    // released at once.
    g_variant_unref(call(menu_path_, "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), "()"));
}

GVariant* TrayMenu::call(const std::string& path, const char* interface, const char* method,
                         GVariant* arguments, const char* reply_type) {
    GError* error = nullptr;
    // GDBus checks the reply against reply_type, so a reply of another shape also comes back as an
    // error and throws below. A floating arguments variant is consumed by the call, so callers
    // pass g_variant_new results without unref.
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

}  // namespace morvi::test
