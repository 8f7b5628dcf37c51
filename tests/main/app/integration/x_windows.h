#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <X11/Xlib.h>

#include "main/fw/integration/x_display.h"

namespace morvi::test {

// The application's top-level windows as the X server sees them, on the test's display. The waits
// last half a minute: long enough for a busy machine, short enough to catch a hang.
class XWindows {
  public:
    // Asks the shown top-level window titled `title` to close, as a window manager's close
    // button does (WM_DELETE_WINDOW); false when no such window appears within half a minute.
    bool close(const std::string& title);
    // Whether a dialog window is shown within half a minute.
    bool await_dialog();
    // Whether the top-level window titled `title` is shown within half a minute.
    bool await_shown(const std::string& title);
    // Whether the top-level window titled `title` is no longer shown within half a minute.
    bool await_hidden(const std::string& title);
    // The class of the top-level window titled `title` (WM_CLASS: instance name, class name);
    // nothing when there is no such window.
    std::optional<std::pair<std::string, std::string>> window_class(const std::string& title);

    // How a top-level window, shown or not, lies on the screen.
    struct Facts {
        bool override_redirect;
        int input_rectangles;  // of its input shape; 0: every click goes through
    };
    // The facts of the top-level window titled `title` once `settled` holds for them, or as they
    // are after half a minute; nothing when no such window exists by then. A window is listed
    // before its creator has finished setting it up.
    std::optional<Facts> await_facts(const std::string& title,
                                     const std::function<bool(const Facts&)>& settled);

  private:
    std::optional<Facts> facts(Window window);
    Window find(const std::string& title, bool dialog, bool shown_only);
    Window find_below(Window parent, const std::string& title, bool dialog, bool shown_only,
                      int depth);
    Window await_shown(const std::string& title, bool dialog);

    XDisplay x_;
};

}  // namespace morvi::test
