#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gio/gio.h>

namespace morvi::test {

// A tray item as it registers with the watcher: its bus name and object path.
struct NotifierItem {
    std::string service;
    std::string path;
};

// A minimal StatusNotifierWatcher on the session bus, so that the application exports its tray
// icon and menu over D-Bus as it would on a desktop with a tray, instead of falling back to a
// status icon. Answers on its own thread.
class NotifierWatcher {
  public:
    NotifierWatcher();
    ~NotifierWatcher();
    NotifierWatcher(const NotifierWatcher&) = delete;
    NotifierWatcher& operator=(const NotifierWatcher&) = delete;

    // The item that the process `pid` registers; nothing when it registers none for a long while.
    // Items of other processes are passed over: an application of an earlier test may have
    // registered one that its test never took.
    std::optional<NotifierItem> await_item(int pid);

  private:
    struct Registration {
        int pid;
        NotifierItem item;
    };

    static void on_method(GDBusConnection* connection, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_property(GDBusConnection* connection, const gchar* sender,
                                 const gchar* path, const gchar* interface, const gchar* property,
                                 GError** error, gpointer self);

    GDBusConnection* bus_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    guint registration_ = 0;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable registered_;
    std::deque<Registration> items_;
};

}  // namespace morvi::test
