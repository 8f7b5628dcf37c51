#pragma once

#include <optional>
#include <string>

#include <X11/Xlib.h>

namespace morvi::test {

// What the test sees of the application's top-level windows on the X display.
class XDisplay {
  public:
    struct Geometry {
        int width;
        int height;
        int depth;
    };
    struct SizeHints {
        std::optional<std::pair<int, int>> minimum;
        std::optional<std::pair<int, int>> maximum;
    };

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The program's top-level window with exactly this title; 0 when there is none.
    Window find(const std::string& program, const std::string& title);
    Window focused();
    bool mapped(Window window);
    Geometry geometry(Window window);
    SizeHints size_hints(Window window);
    // The WM_HINTS input flag, set once the window is shown: whether it takes the keyboard focus.
    bool accepts_focus(Window window);
    // Rectangles of the input shape; none means every click passes through.
    int input_rectangles(Window window);
    // Whether a compositing manager has taken the screen.
    bool composited();
    // What a window manager sends when the user clicks the close button.
    void request_close(Window window);
    // For what the checks above do not cover.
    Display* handle() { return display_; }

  private:
    Window find_below(Window parent, const std::string& program, const std::string& title,
                      int depth);

    Display* display_;
};

}  // namespace morvi::test
