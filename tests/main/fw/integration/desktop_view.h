#pragma once

#include <filesystem>
#include <string>

#include <X11/Xlib.h>

#include "main/fw/integration/screen_colours.h"

namespace morvi::test {

// The title of the window that shows the overlay page.
inline constexpr const char* kOverlayTitle = "Morvi Hinweis";

// What the user sees of the application on the test's X display: its windows, managed or not,
// and the whole screen as a picture.
class DesktopView {
  public:
    explicit DesktopView(std::string program);
    ~DesktopView();
    DesktopView(const DesktopView&) = delete;
    DesktopView& operator=(const DesktopView&) = delete;

    // The program's window with exactly this title, below a window manager's frame or not; 0 when
    // there is none.
    Window titled(const std::string& title);
    bool shown(Window window);
    // The engine's cue panel while it is on screen: a window no window manager handles, with an
    // alpha channel, over at least half the screen's width and height, that is not the overlay
    // page's. 0 while there is none.
    Window shown_cue_panel();
    // The screen's size and what it shows at a point, after every window and the compositor.
    int width();
    int height();
    Rgb pixel(int x, int y);
    // Keeps the whole screen as a PNG file; false when `import` fails.
    static bool screenshot(const std::filesystem::path& file);

  private:
    Window titled_below(Window parent, const std::string& title, int depth);

    std::string program_;
    Display* display_;
};

}  // namespace morvi::test
