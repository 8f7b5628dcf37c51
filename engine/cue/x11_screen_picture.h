#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cue/screen_picture.h"

// Xlib's and XCB's own declarations, without their macros.
typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace morvi {

// Whether the X server's root window holds the pixels of the windows on screen. An Xwayland
// server (a Wayland session's X server) holds only those of its own X clients, so a picture of
// its root misses every Wayland window. Asked of the server itself; false without a display.
bool x_server_holds_window_pixels(Display* display);

// Pictures of an X server's root window, read through a connection of its own (XCB, which is
// safe from any thread and reports each request's error to its caller, never to a process-wide
// handler), by shared memory where the server offers it: through an anonymous file where it can
// take one (MIT-SHM 1.2), else through a System V segment.
class X11ScreenPicture final : public ScreenPicture {
  public:
    // Connects to the X display of that name; null when it cannot, or when the root's pixels are
    // not 32-bit true colour in this machine's byte order (what a cairo RGB24 image holds).
    static std::unique_ptr<X11ScreenPicture> connect(const std::string& display_name);
    ~X11ScreenPicture() override;
    X11ScreenPicture(const X11ScreenPicture&) = delete;
    X11ScreenPicture& operator=(const X11ScreenPicture&) = delete;

    // Null also when `area` does not lie wholly on the root window.
    CueImage take(const CueScreen& area) override;

  private:
    X11ScreenPicture(xcb_connection_t* connection, std::uint32_t root, bool memory_files,
                     bool shared_memory);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    bool memory_files_;
    bool shared_memory_;
};

// Pictures of the screen of `display` (read on a connection of their own), or null when that
// server holds no pixels of the windows on screen or cannot be reached again.
std::unique_ptr<ScreenPicture> make_x11_screen_picture(Display* display);

}  // namespace morvi
