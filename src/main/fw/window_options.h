#pragma once

#include <optional>
#include <string>

namespace morvi::fw {

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How a window is built. Sizes are logical pixels of the window's inner (page) area.
struct WindowOptions {
    std::string label;
    std::string page;  // asset path of the page, e.g. "index.html"
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    bool transparent = false;
    bool decorations = true;
    bool always_on_top = false;
    bool resizable = true;
    bool focused = true;    // takes the keyboard focus when first shown
    bool focusable = true;  // may ever take the keyboard focus
    bool visible = true;
    // false: the page keeps its timers and animations at full rate while hidden.
    bool background_throttling = true;
};

}  // namespace morvi::fw
