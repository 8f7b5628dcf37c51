#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "fw/host.h"

namespace morvi {

inline constexpr char kMainWindow[] = "main";

// Hooks the main window up: a close hides it instead (the application keeps running in the
// tray) and calls background_notice; focus changes land in has_focus, which must outlive the
// host; a page that keeps losing its web process gives way to page_lost_notice. Then marks it as
// kept out of captures and focuses it. Without a main window, nothing.
void setup_main_window(fw::Host& host, std::atomic<bool>& has_focus,
                       std::function<fw::PageNotice()> page_lost_notice,
                       std::function<void()> background_notice);

// Shows, un-minimises and focuses the main window, ignoring a failure of each step.
void show_main_window(fw::Host& host);

// Sends the action to the main page on "morvi:control", showing the main window first when
// asked. A failure to send is ignored.
void emit_control(fw::Host& host, const std::string& action, bool show_first);

}  // namespace morvi
