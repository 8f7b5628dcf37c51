#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "fw/menu.h"
#include "fw/status.h"

namespace morvi::fw {

// The application menu (a menu bar model with accelerators, through GtkApplication actions) and
// the tray icon with its menu (AppIndicator). Items of both are reached by id; every click calls
// `clicked` with the item's id.
class GtkMenus {
  public:
    explicit GtkMenus(std::function<void(const std::string& id)> clicked);
    ~GtkMenus();
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;

    Status install_app_menu(GtkApplication* app, const Menu& menu);
    // The icon is written as a private PNG file into icon_dir, where the tray host reads it
    // while the menus live; when no file can be written there (or icon_dir is empty) the host
    // reads it from memory.
    Status create_tray(const TrayOptions& options, const std::string& icon_dir);
    Status set_text(const std::string& id, const std::string& text);
    Status set_enabled(const std::string& id, bool enabled);

  private:
    struct AppItem {
        GMenu* section;
        int position;
        GSimpleAction* action;
        std::string action_name;  // "app.<action>"
    };
    using Item = std::variant<AppItem, GtkWidget*>;
    // The icon's image as written, known by its file's identity.
    struct IconFile {
        std::string path;
        dev_t device;
        ino_t inode;
    };

    Status claim(const std::string& id);
    static void on_action(GSimpleAction* action, GVariant* parameter, gpointer self);
    static void on_tray_item(GtkMenuItem* item, gpointer self);
    void remove_icon_file();

    std::function<void(const std::string& id)> clicked_;
    std::map<std::string, Item> items_;
    GMenu* menubar_ = nullptr;
    GtkWidget* tray_menu_ = nullptr;
    AppIndicator* indicator_ = nullptr;
    int icon_memory_ = -1;               // the icon's in-memory file, when no folder took it
    std::optional<IconFile> icon_file_;  // the icon's file, when a folder took it
};

// "Ctrl+," → "<Primary>comma"; nothing when the text names no usable key.
std::optional<std::string> gtk_accelerator(const std::string& accelerator);

}  // namespace morvi::fw
