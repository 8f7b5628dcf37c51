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
#include "menus/tray_items.h"
#include "state/alpha_ui_state.h"
#include "state/app_locale.h"
#include "state/menu_memory.h"
#include "state/native_state.h"

namespace morvi {

// Carries out a detection action of the tray ("pause", the snoozes) and says whether it did.
using MenuAction = std::function<bool(const std::string& id)>;

// The tray menu labelled in the language, with the status line and pause entry as remembered.
std::vector<fw::MenuItem> tray_menu_items(std::string_view language, const MenuMemory& memory);

// Builds the tray menu in the locale's language, registers AlphaUiState and creates the tray icon
// with the menu's click handler; a failure to build the icon and its menu is returned.
fw::Status install_tray(fw::Host& host, const AppLocale& locale, const MenuMemory& memory,
                        const fw::Image& icon, MenuAction handle_menu);

// A click on any menu item: the detection actions first, then the tray's own entries; other ids
// (the status line, the application menu's) do nothing.
void handle_tray_menu_event(fw::Host& host, const std::string& id, const MenuAction& handle_menu);

// The status line for what the page reports about its own detection; the snooze end and `now`
// are Unix milliseconds.
std::string alpha_status_text(bool running, bool paused, bool interrupted,
                              std::optional<std::int64_t> snooze_until, std::int64_t now);

// The installed tray as the shell changes it: the host it lives on, the interface language, what
// it remembers for a relabel and what the page last reported. Failures of the menu calls are
// ignored (a missing entry changes nothing) unless a method answers them. Any thread.
class Tray {
  public:
    Tray(fw::Host& host, const AppLocale& locale, MenuMemory& memory, AlphaUiState& page_report)
        : host_(host), locale_(locale), memory_(memory), page_report_(page_report) {}

    // The pause entry reads "resume" while paused; whether it is enabled does not change.
    void show_pause(bool paused);

    // Remembers the German status text and shows it in the menu language.
    void show_status(const std::string& german);

    // An engine state (MORVI_STATE_*) reaches the menu: its status text, the pause label, and
    // pause and snooze enabled only while the engine can pause or snooze.
    void show_engine_state(std::int32_t state, const std::string& german);

    // The page reports its own detection: ignored while the engine's detection runs; otherwise
    // the status line, the pause label and the pause and snooze entries follow the report.
    // Answers null, or the text of a menu change that failed.
    fw::CommandResult alpha_status(const NativeState& engine, bool running, bool paused,
                                   std::optional<std::int64_t> snooze_until, std::int64_t now);

    // Every entry's text again, in the current language.
    void relabel();

  private:
    std::string language() const { return locale_.code.get(); }

    fw::Host& host_;
    const AppLocale& locale_;
    MenuMemory& memory_;
    AlphaUiState& page_report_;
};

}  // namespace morvi
