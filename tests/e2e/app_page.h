#pragma once

#include <optional>
#include <string>

#include <X11/Xlib.h>

#include "main/fw/integration/probe_process.h"
#include "main/fw/integration/test_tools.h"

namespace morvi::test {

// The main page of a running probe as its user meets it: texts read through the probe's scripts,
// clicks made with the pointer at the element's place in the main window.
class AppPage {
  public:
    AppPage(ProbeProcess& probe, Window main) : probe_(probe), main_(main) {}

    // The script's result as text; nothing when it fails.
    std::optional<std::string> run(const std::string& script);
    // The text of the element with this id; empty when there is none.
    std::string text(const std::string& id);
    // Scrolls the first element the selector finds into view and clicks its centre with
    // xdotool; false when there is no such element on show or the click cannot be made.
    bool click(const std::string& selector);

  private:
    ProbeProcess& probe_;
    Window main_;
};

}  // namespace morvi::test
