#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw/command.h"
#include "fw/host.h"
#include "fw/menu.h"
#include "tray_items.h"

namespace morvi {

// Carries out a detection action of the tray ("pause", the snoozes) and says whether it did.
using MenuAction = std::function<bool(const std::string& id)>;

// The tray menu as it starts, labelled in the language.
std::vector<fw::MenuItem> tray_menu_items(std::string_view language);

// Builds the tray menu in the menu language, registers AlphaUiState and creates the tray icon
// with the menu's click handler; a failure to build the icon and its menu is returned.
fw::Status install_tray(fw::Host& host, const fw::Image& icon, MenuAction handle_menu);

// A click on any menu item: the detection actions first, then the tray's own entries; other ids
// (the status line, the application menu's) do nothing.
void handle_tray_menu_event(fw::Host& host, const std::string& id, const MenuAction& handle_menu);

// Sends the action to the main page on "morvi:control", showing the main window first when
// asked. A failure to send is ignored.
void emit_control(fw::Host& host, const std::string& action, bool show_first);

// The pause entry reads "resume" while paused; whether it is enabled does not change.
void show_pause(fw::Host& host, bool paused);

// Remembers the German status text and shows it in the menu language. Any thread.
void show_status(fw::Host& host, const std::string& german);

// An engine state reaches the menu: its status text, the pause label, and pause and snooze
// enabled only while the engine can pause or snooze.
void show_engine_state(fw::Host& host, std::int32_t state, const std::string& german);

// The status line for what the page reports about its own detection; the snooze end and `now`
// are Unix milliseconds.
std::string alpha_status_text(bool running, bool paused, bool interrupted,
                              std::optional<std::int64_t> snooze_until, std::int64_t now);

// The page reports its own detection: ignored while the engine's detection runs; otherwise the
// status line, the pause label and the pause and snooze entries follow the report. Answers null,
// or the text of a menu change that failed. Needs the tray.
fw::CommandResult alpha_status(fw::Host& host, bool running, bool paused,
                               std::optional<std::int64_t> snooze_until, std::int64_t now);

}  // namespace morvi
