/*
 * Builds the application's menu bar and its AppIndicator tray menu, and routes a click on either
 * to one callback with the item's id. The menu bar is a GMenu model whose entries fire
 * GSimpleActions on the application. The tray menu is made of GtkMenuItem widgets. items_ maps
 * each id to its app action or tray widget, and claim rejects an id already taken in either menu,
 * so set_text and set_enabled can address both kinds. The tray image is encoded to PNG and stored
 * as a file in the icon folder, or else in a memory file read through /proc. The destructor
 * releases what was made and removes only the icon file this run wrote.
 */
#include "fw/gtk/gtk_menus.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "files/private_folder.h"
#include "files/store_file.h"
#include "files/written_name.h"

namespace morvi::fw {
namespace {

// Key under which each action or tray widget carries its item id; tag_of reads it back and gives
// an empty string when it is absent.
constexpr char kItemId[] = "morvi-item-id";

void tag(gpointer object, const std::string& id) {
    // g_free releases the copied id when the object dies or the tag is set again.
    g_object_set_data_full(G_OBJECT(object), kItemId, g_strdup(id.c_str()), g_free);
}

std::string tag_of(gpointer object) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(object), kItemId));
    return id == nullptr ? std::string() : std::string(id);
}

GMenuItem* app_menu_item(const std::string& text, const std::string& action_name) {
    return g_menu_item_new(text.c_str(), action_name.c_str());
}

Status encode_icon(const Image& icon, std::string& png) {
    // Four bytes per pixel: a 16×16 icon needs 1024. A zero or negative side fails before any
    // pixel is read.
    const std::size_t expected = static_cast<std::size_t>(icon.width) * icon.height * 4;
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != expected) {
        return Status::failure("the tray icon's pixel data does not match its size");
    }
    // The pixbuf wraps the icon's buffer without a destroy function. It is released right after
    // encoding, while the icon is still alive.
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                 icon.height, icon.width * 4, nullptr, nullptr);
    gchar* bytes = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const bool encoded =
        gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", &error, nullptr) != FALSE;
    g_object_unref(pixbuf);
    if (!encoded) {
        Status failure = Status::failure(error->message);
        g_error_free(error);
        return failure;
    }
    png.assign(bytes, size);
    g_free(bytes);
    return Status::success();
}

// The image as a private file in the folder, replaced whole; nothing when the folder takes none
// or something other than a regular file stands at the image's name (left as it is, and told):
// the image is no store, so nothing else is replaced for it.
std::optional<std::string> icon_file(const std::string& png, const std::string& folder,
                                     const std::string& name) {
    // An empty folder, or a non-empty result from make_private_folder, gives no file and leaves
    // the image to memory.
    if (folder.empty() || make_private_folder(folder)) {
        return std::nullopt;
    }
    const std::string path = folder + "/" + name + ".png";
    std::optional<WriteProblem> problem;
    // Something already at the path that must not be overwritten becomes a refused write;
    // otherwise the PNG is written.
    if (auto refusal = refusal_at(path)) {
        problem = refused_write(path, std::move(*refusal));
    } else {
        problem = write_store_file(path, png).problem;
    }
    if (problem) {
        // Only a refusal not reported before is printed. Any failure returns nothing, so the
        // caller falls back to memory.
        if (problem->refused && !problem->repeated) {
            std::cerr << "morvi: tray icon " << path << ": not written: " << problem->message
                      << "; the image is kept in memory\n";
        }
        return std::nullopt;
    }
    return path;
}

// The image in a file that lives in memory only, as long as the process keeps its descriptor
// open; the tray host reads it through the process's descriptor folder. -1 when there is none.
int icon_in_memory(const std::string& png) {
    // MFD_CLOEXEC keeps the descriptor out of programs the process starts.
    const int fd = memfd_create("morvi-tray-icon", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    std::size_t written = 0;
    // Partial writes continue from where they stopped, and EINTR is retried. An error or a
    // zero-byte write closes the file and gives -1.
    while (written < png.size()) {
        const ssize_t step = write(fd, png.data() + written, png.size() - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(step);
    }
    return fd;
}

}  // namespace

// Turns text such as "Ctrl+Shift+Q" into GTK's form. The modifiers are stripped to give
// "<Primary><Shift>". The single key "Q" is lowered to "q" and named by its keyval, giving
// "<Primary><Shift>q". Passes repeat until none finds a prefix, so modifier order does not matter.
// A longer rest such as "F5" is appended as it stands. gtk_accelerator_parse then rejects any
// result whose key it cannot read.
std::optional<std::string> gtk_accelerator(const std::string& accelerator) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kModifiers{{
        {"Ctrl+", "<Primary>"},
        {"Shift+", "<Shift>"},
        {"Alt+", "<Alt>"},
    }};
    std::string_view rest = accelerator;
    std::string result;
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, gtk_name] : kModifiers) {
            // The strict size check leaves at least one character for the key: "Ctrl+" alone is
            // kept whole and then fails the parse.
            if (rest.size() > prefix.size() && rest.starts_with(prefix)) {
                result += gtk_name;
                rest.remove_prefix(prefix.size());
                found = true;
            }
        }
    }
    if (rest.size() == 1) {
        // The guchar cast keeps bytes above 127 from turning negative. Lowering makes "Q" name the
        // same key as "q".
        const guint key = gdk_unicode_to_keyval(g_unichar_tolower(static_cast<guchar>(rest[0])));
        const char* name = gdk_keyval_name(key);
        if (name == nullptr) {
            return std::nullopt;
        }
        result += name;
    } else {
        result += rest;
    }
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(result.c_str(), &key, &modifiers);
    if (key == 0) {
        return std::nullopt;
    }
    return result;
}

GtkMenus::GtkMenus(std::function<void(const std::string& id)> clicked)
    : clicked_(std::move(clicked)) {}

// Handlers are disconnected so an activation through the application's action map cannot reach
// this object after it is gone. The unref drops the reference from g_simple_action_new.
GtkMenus::~GtkMenus() {
    for (auto& [id, item] : items_) {
        if (auto* app_item = std::get_if<AppItem>(&item)) {
            g_signal_handlers_disconnect_by_data(app_item->action, this);
            g_object_unref(app_item->action);
        }
    }
    if (indicator_ != nullptr) {
        g_object_unref(indicator_);
    }
    if (tray_menu_ != nullptr) {
        // Destroyed first, then the reference taken by g_object_ref_sink is dropped.
        gtk_widget_destroy(tray_menu_);
        g_object_unref(tray_menu_);
    }
    if (menubar_ != nullptr) {
        g_object_unref(menubar_);
    }
    if (icon_memory_ >= 0) {
        close(icon_memory_);
    }
    remove_icon_file();
}

void GtkMenus::remove_icon_file() {
    if (!icon_file_) {
        return;
    }
    // Only the image this run wrote: another run may have put its own at the name meanwhile.
    struct stat info {};
    // lstat does not follow a link put at the name, and the device and inode must be those
    // recorded when the file was written.
    if (lstat(icon_file_->path.c_str(), &info) == 0 && info.st_dev == icon_file_->device &&
        info.st_ino == icon_file_->inode) {
        (void)unlink(icon_file_->path.c_str());
    }
    icon_file_.reset();
}

// Only checks; the id is recorded by the caller when it adds the item.
Status GtkMenus::claim(const std::string& id) {
    if (items_.contains(id)) {
        return Status::failure("the menu item id \"" + id + "\" is used twice");
    }
    return Status::success();
}

// Puts all items in one submenu titled menu.title. Separators start new sections. Each item gets
// an action named "item-N", where N is the size of items_ at that moment, so the first one is
// "app.item-0". The first rejected item ends the loop. The sections built so far are still
// appended, but the menu bar is set on the application only when every item was accepted.
Status GtkMenus::install_app_menu(GtkApplication* app, const Menu& menu) {
    if (menu.items.empty()) {
        return Status::success();
    }
    menubar_ = g_menu_new();
    GMenu* submenu = g_menu_new();
    GMenu* section = g_menu_new();
    std::vector<GMenu*> sections{section};
    // The index inside the current section that set_text uses to replace the entry.
    int position = 0;
    Status result = Status::success();
    for (const MenuItem& item : menu.items) {
        if (item.is_separator()) {
            section = g_menu_new();
            sections.push_back(section);
            position = 0;
            continue;
        }
        if (result = claim(item.id); !result.ok()) {
            break;
        }
        const std::string action = "item-" + std::to_string(items_.size());
        const std::string action_name = "app." + action;
        std::optional<std::string> accelerator;
        if (!item.accelerator.empty()) {
            accelerator = gtk_accelerator(item.accelerator);
            if (!accelerator) {
                result = Status::failure("unusable accelerator \"" + item.accelerator + "\"");
                break;
            }
        }
        GSimpleAction* simple = g_simple_action_new(action.c_str(), nullptr);
        g_simple_action_set_enabled(simple, item.enabled);
        tag(simple, item.id);
        g_signal_connect(simple, "activate", G_CALLBACK(on_action), this);
        g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(simple));
        if (accelerator) {
            const char* accels[] = {accelerator->c_str(), nullptr};
            gtk_application_set_accels_for_action(app, action_name.c_str(), accels);
        }
        GMenuItem* entry = app_menu_item(item.text, action_name);
        g_menu_append_item(section, entry);
        g_object_unref(entry);
        items_.emplace(item.id, AppItem{section, position++, simple, action_name});
    }
    // The submenu holds its own reference to each section.
    for (GMenu* part : sections) {
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(part));
        g_object_unref(part);
    }
    g_menu_append_submenu(menubar_, menu.title.c_str(), G_MENU_MODEL(submenu));
    g_object_unref(submenu);
    if (result.ok()) {
        gtk_application_set_menubar(app, G_MENU_MODEL(menubar_));
    }
    return result;
}

// Ids are checked against both menus and within this list before any image is stored or widget
// built. A failure there leaves the tray unmade.
Status GtkMenus::create_tray(const TrayOptions& options, const std::string& icon_dir) {
    if (indicator_ != nullptr) {
        return Status::failure("the tray icon exists already");
    }
    if (options.id.empty()) {
        return Status::failure("the tray icon needs an id");
    }
    std::set<std::string> ids;
    for (const MenuItem& item : options.menu) {
        if (item.is_separator()) {
            continue;
        }
        if (const Status free = claim(item.id); !free.ok()) {
            return free;
        }
        // claim only sees items_, which this list does not fill until later, so duplicates within
        // it are caught by the local set.
        if (!ids.insert(item.id).second) {
            return Status::failure("the menu item id \"" + item.id + "\" is used twice");
        }
    }
    std::string png;
    if (const Status encoded = encode_icon(options.icon, png); !encoded.ok()) {
        return encoded;
    }
    // A home that takes no files must not keep the application from starting.
    std::optional<std::string> icon_path = icon_file(png, icon_dir, options.id);
    struct stat written {};
    // The device and inode let remove_icon_file tell this run's file from one written over it
    // later.
    if (icon_path && lstat(icon_path->c_str(), &written) == 0) {
        icon_file_ = IconFile{*icon_path, written.st_dev, written.st_ino};
    }
    if (!icon_path) {
        icon_memory_ = icon_in_memory(png);
        if (icon_memory_ < 0) {
            return Status::failure("the tray icon's image can be kept nowhere");
        }
        // The tray host reads the image through a path such as /proc/1234/fd/7 while icon_memory_
        // stays open; the destructor closes it.
        icon_path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(icon_memory_);
    }
    tray_menu_ = gtk_menu_new();
    // Takes ownership of the floating reference, which is held until the destructor.
    g_object_ref_sink(tray_menu_);
    for (const MenuItem& item : options.menu) {
        if (item.is_separator()) {
            gtk_menu_shell_append(GTK_MENU_SHELL(tray_menu_), gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(entry, item.enabled);
        tag(entry, item.id);
        g_signal_connect(entry, "activate", G_CALLBACK(on_tray_item), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(tray_menu_), entry);
        items_.emplace(item.id, entry);
    }
    gtk_widget_show_all(tray_menu_);
    // The icon goes by its full path: with an icon theme path instead, AppIndicator's fallback
    // to a status icon (desktops without a tray watcher) reads past the end of an array.
    indicator_ = app_indicator_new(options.id.c_str(), icon_path->c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator_, options.tooltip.c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(tray_menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return Status::success();
}

// A tray item is relabelled in place. An app item is removed and reinserted at its recorded
// position with the same action name, so its clicks and accelerator still reach it.
Status GtkMenus::set_text(const std::string& id, const std::string& text) {
    const auto found = items_.find(id);
    if (found == items_.end()) {
        return Status::failure("no menu item with the id \"" + id + "\"");
    }
    if (auto* entry = std::get_if<GtkWidget*>(&found->second)) {
        gtk_menu_item_set_label(GTK_MENU_ITEM(*entry), text.c_str());
        return Status::success();
    }
    // Menu model items cannot change; the entry is replaced in place.
    const AppItem& item = std::get<AppItem>(found->second);
    GMenuItem* entry = app_menu_item(text, item.action_name);
    g_menu_remove(item.section, item.position);
    g_menu_insert_item(item.section, item.position, entry);
    g_object_unref(entry);
    return Status::success();
}

Status GtkMenus::set_enabled(const std::string& id, bool enabled) {
    const auto found = items_.find(id);
    if (found == items_.end()) {
        return Status::failure("no menu item with the id \"" + id + "\"");
    }
    if (auto* entry = std::get_if<GtkWidget*>(&found->second)) {
        gtk_widget_set_sensitive(*entry, enabled);
    } else {
        // The action's enabled state greys the menu entry and turns off its accelerator too.
        g_simple_action_set_enabled(std::get<AppItem>(found->second).action, enabled);
    }
    return Status::success();
}

void GtkMenus::on_action(GSimpleAction* action, GVariant*, gpointer self) {
    // Both menus report the id stored by tag; an untagged object would report an empty id.
    static_cast<GtkMenus*>(self)->clicked_(tag_of(action));
}

void GtkMenus::on_tray_item(GtkMenuItem* item, gpointer self) {
    static_cast<GtkMenus*>(self)->clicked_(tag_of(item));
}

}  // namespace morvi::fw
