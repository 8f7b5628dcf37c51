#pragma once

#include <string>

#include <X11/Xlib.h>

namespace morvi::test {

// The application's top-level windows as the X server sees them, on the test's display.
class XWindows {
  public:
    XWindows();
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    // Asks the shown top-level window titled `title` to close, as a window manager's close
    // button does (WM_DELETE_WINDOW); false when no such window appears within ten seconds.
    bool close(const std::string& title);
    // Whether a dialog window is shown within ten seconds.
    bool await_dialog();

  private:
    Window find_shown(const std::string& title, bool dialog);
    Window await_shown(const std::string& title, bool dialog);

    Display* display_;
};

}  // namespace morvi::test
