#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "notifier_watcher.h"

namespace morvi::test {

// One entry of an exported menu.
struct Entry {
    std::int32_t id = 0;
    bool separator = false;
    std::string label;
    bool enabled = true;
};

// The tray menu as a desktop's tray host sees it, through the item the application registered.
class TrayMenu {
  public:
    explicit TrayMenu(NotifierItem item);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // The entries once the menu has all of them; the menu is filled in after it is exported.
    std::vector<Entry> entries(std::size_t expected);
    // A text property of the item as the host reads it ("IconName", "IconThemePath", ...).
    std::string item_text(const char* property);
    void click(std::int32_t id);

  private:
    // Throws with the method's name and the error when the call fails.
    GVariant* call(const std::string& path, const char* interface, const char* method,
                   GVariant* arguments, const char* reply_type);

    NotifierItem item_;
    GDBusConnection* bus_ = nullptr;
    std::string menu_path_;
};

}  // namespace morvi::test
