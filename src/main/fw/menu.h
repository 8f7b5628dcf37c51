#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvi::fw {

// One menu entry; an empty id makes a separator. Ids are unique across the application menu and
// the tray menu, and every click reaches every menu handler with the item's id.
struct MenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
    std::string accelerator{};  // "Ctrl+," or "Ctrl+Q"; empty: none

    static MenuItem separator() { return MenuItem{}; }
    bool is_separator() const { return id.empty(); }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

using MenuHandler = std::function<void(const std::string& id)>;

// Straight (not premultiplied) RGBA, 4 bytes a pixel, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct TrayOptions {
    std::string id;
    std::string tooltip;
    Image icon;
    std::vector<MenuItem> menu;
};

}  // namespace morvi::fw
