/*
 * Builds and drives the tray menu: the item list, its click routing, and the calls that rewrite
 * the status line, the pause label and which entries are enabled. Status texts are kept in German
 * in MenuMemory and translated to the menu language only for display. Two sources feed the line:
 * engine states through show_engine_state, and the page's own detection reports through
 * alpha_status, which yields while the engine's detection runs.
 */
#include "tray.h"

#include <nlohmann/json.hpp>

#include "interface_language.h"
#include "main_window.h"
#include "moment.h"
#include "shell_state.h"

namespace morvi {
namespace {

constexpr std::int64_t kMinute = 60'000;

fw::MenuItem item(std::string_view language, const char* id, const char* key, bool enabled) {
    return fw::MenuItem{id, moment::label(language, key), enabled};
}

// Whole minutes from now until the end, rounded up. The difference of two 64-bit times always
// fits an unsigned 64-bit number, so no time the page sends can overflow it.
std::uint64_t minutes_until(std::int64_t end, std::int64_t now) {
    const std::uint64_t remaining =
        static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(now);
    // Rounds up: 90,000 ms gives 1 full minute with a remainder of 30,000, so 2; exactly 120,000
    // ms gives 2.
    return remaining / kMinute + (remaining % kMinute != 0 ? 1 : 0);
}

}  // namespace

std::vector<fw::MenuItem> tray_menu_items(std::string_view language) {
    // The status entry is never clickable; pause and the three snoozes start disabled until an
    // engine state or a page report enables them, while open, preview, settings and quit are
    // enabled from the start.
    return {
        fw::MenuItem{kStatusItem, moment::translate(language, "Status: bereit"), false},
        fw::MenuItem::separator(),
        item(language, kOpenItem, "open", true),
        item(language, kPauseItem, "pause", false),
        fw::MenuItem::separator(),
        item(language, kSnooze15Item, "snooze-15", false),
        item(language, kSnooze30Item, "snooze-30", false),
        item(language, kSnooze60Item, "snooze-60", false),
        fw::MenuItem::separator(),
        item(language, kPreviewItem, "preview", true),
        fw::MenuItem::separator(),
        item(language, kSettingsItem, "settings", true),
        fw::MenuItem::separator(),
        item(language, kQuitItem, "quit", true),
    };
}

fw::Status install_tray(fw::Host& host, const fw::Image& icon, MenuAction handle_menu) {
    // The labels follow the language menu_lang reports at install time; later text changes go
    // through set_menu_item_text.
    fw::TrayOptions tray{kTrayId, "Morvi", icon, tray_menu_items(menu_lang(host))};
    // Registered here so that the show_* functions and alpha_status can look AlphaUiState up on
    // the host.
    host.manage<AlphaUiState>();
    // On failure no menu handler is added, so no click is routed.
    if (const fw::Status built = host.create_tray(tray); !built.ok()) {
        return built;
    }
    // The handler keeps a reference to host, which must therefore outlive it, and owns
    // handle_menu.
    host.add_menu_handler([&host, handle_menu = std::move(handle_menu)](const std::string& id) {
        handle_tray_menu_event(host, id, handle_menu);
    });
    return fw::Status::success();
}

void handle_tray_menu_event(fw::Host& host, const std::string& id, const MenuAction& handle_menu) {
    // An empty handle_menu is skipped; when it returns true the click counts as handled and the
    // built-in entries are not tried.
    if (handle_menu && handle_menu(id)) {
        return;
    }
    // Settings and open bring the main window up before sending; the preview is sent without
    // showing the window.
    if (id == kSettingsItem) {
        emit_control(host, "settings", true);
    } else if (id == kOpenItem) {
        emit_control(host, "open", true);
    } else if (id == kQuitItem) {
        host.exit(0);
    } else if (id == kPreviewItem) {
        emit_control(host, "hint_preview", false);
    }
}

void emit_control(fw::Host& host, const std::string& action, bool show_first) {
    if (show_first) {
        show_main_window(host);
    }
    // The action is JSON-encoded, so the page receives a quoted string, e.g. the action open
    // arrives as "open".
    host.emit_to(kMainWindow, "morvi:control", nlohmann::json(action).dump());
}

void show_pause(fw::Host& host, bool paused) {
    // Recorded in MenuMemory whether or not the label change below succeeds.
    host.state<MenuMemory>().paused.store(paused);
    host.set_menu_item_text(host.state<AlphaUiState>().pause_item,
                            moment::label(menu_lang(host), paused ? "resume" : "pause"));
}

void show_status(fw::Host& host, const std::string& german) {
    host.state<MenuMemory>().status_text.set(german);
    host.set_menu_item_text(host.state<AlphaUiState>().status_item,
                            moment::translate(menu_lang(host), german));
}

void show_engine_state(fw::Host& host, std::int32_t state, const std::string& german) {
    show_status(host, german);
    // State 3 is the only state shown with the resume label.
    show_pause(host, state == 3);
    const AlphaUiState& items = host.state<AlphaUiState>();
    // Pause is usable in states 2, 3 and 9, snoozing only in 2 and 9; state 3 therefore keeps
    // pause enabled, under its resume label, and disables every snooze.
    host.set_menu_item_enabled(items.pause_item, state == 2 || state == 3 || state == 9);
    for (const std::string& snooze : items.snooze_items) {
        host.set_menu_item_enabled(snooze, state == 2 || state == 9);
    }
}

std::string alpha_status_text(bool running, bool paused, bool interrupted,
                              std::optional<std::int64_t> snooze_until, std::int64_t now) {
    // Checked in order, the first match wins: a running, paused page with a snooze end one
    // millisecond ahead shows the snooze with 1 Min., not pausiert.
    if (!running) {
        return "Status: bereit";
    }
    // A snooze end at or before now no longer counts, which also keeps minutes_until from being
    // given an end before now.
    if (snooze_until && *snooze_until > now) {
        return "Status: Snooze · " + std::to_string(minutes_until(*snooze_until, now)) + " Min.";
    }
    if (paused) {
        return "Status: pausiert";
    }
    if (interrupted) {
        return "Status: Erkennung unterbrochen";
    }
    return "Status: aktiv";
}

fw::CommandResult alpha_status(fw::Host& host, bool running, bool paused,
                               std::optional<std::int64_t> snooze_until, std::int64_t now) {
    // While the engine's detection runs, its states own the menu, so the report changes nothing,
    // not even the stored running and paused flags.
    if (const NativeState* native = host.try_state<NativeState>(); native && native->running) {
        return fw::CommandResult::null();
    }
    AlphaUiState& tray = host.state<AlphaUiState>();
    // These flags are what the supervisor's heartbeat check reads to decide whether the page must
    // still be calling in.
    tray.running.store(running);
    tray.paused.store(paused);
    show_status(host,
                alpha_status_text(running, paused, tray.interrupted.load(), snooze_until, now));
    show_pause(host, paused);
    // Pause and the snoozes follow running alone, so a paused page keeps them all enabled.
    if (const fw::Status set = host.set_menu_item_enabled(tray.pause_item, running); !set.ok()) {
        return fw::CommandResult::error(set.error());
    }
    for (const std::string& snooze : tray.snooze_items) {
        // The first failure ends the call, leaving the later snooze entries as they were, while
        // the status line and pause label have already changed.
        if (const fw::Status set = host.set_menu_item_enabled(snooze, running); !set.ok()) {
            return fw::CommandResult::error(set.error());
        }
    }
    return fw::CommandResult::null();
}

}  // namespace morvi
