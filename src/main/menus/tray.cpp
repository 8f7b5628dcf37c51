/*
 * Builds, installs and updates the tray menu from the kTrayEntries table. The status line and
 * pause entry take their texts from MenuMemory, which Tray writes on every change so a relabel can
 * rebuild them in another language. Engine states and the page's own reports drive the same
 * status, pause and snooze entries; the page's count only while the engine's detection is not
 * running. Clicks go first to the MenuAction, then to the tray's own entries.
 */
#include "menus/tray.h"

#include "moment/moment.h"
#include "morvi_native.h"
#include "windows/main_window.h"

namespace morvi {
namespace {

// One minute in milliseconds, the unit of the times the page sends.
constexpr std::int64_t kMinute = 60'000;

// Whole minutes from now until the end, rounded up. The difference of two 64-bit times always
// fits an unsigned 64-bit number, so no time the page sends can overflow it.
std::uint64_t minutes_until(std::int64_t end, std::int64_t now) {
    // The subtraction wraps modulo 2^64, which yields the exact distance whenever end is later
    // than now, as the caller checks.
    const std::uint64_t remaining =
        static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(now);
    // For example, 90,000 ms gives 1 whole minute plus 1 for the remainder, so 2. Exactly 120,000
    // ms gives 2 with nothing added.
    return remaining / kMinute + (remaining % kMinute != 0 ? 1 : 0);
}

std::string pause_label(std::string_view language, bool paused) {
    return moment::label(language, paused ? "resume" : "pause");
}

std::string entry_text(const TrayEntry& entry, std::string_view language,
                       const MenuMemory& memory) {
    // The status text is kept in German and translated only when shown.
    if (entry.id == kStatusItem) {
        return moment::translate(language, memory.status_text.get());
    }
    if (entry.id == kPauseItem) {
        return pause_label(language, memory.paused.load());
    }
    return moment::label(language, entry.label_key);
}

bool can_pause(std::int32_t state) {
    return state == MORVI_STATE_ACTIVE || state == MORVI_STATE_PAUSED ||
           state == MORVI_STATE_WAITING_FOR_FRAMES;
}

bool can_snooze(std::int32_t state) {
    return state == MORVI_STATE_ACTIVE || state == MORVI_STATE_WAITING_FOR_FRAMES;
}

}  // namespace

std::vector<fw::MenuItem> tray_menu_items(std::string_view language, const MenuMemory& memory) {
    std::vector<fw::MenuItem> items;
    for (const TrayEntry& entry : kTrayEntries) {
        // An empty id in the table marks a separator.
        if (entry.id.empty()) {
            items.push_back(fw::MenuItem::separator());
        } else {
            items.push_back(fw::MenuItem{std::string(entry.id), entry_text(entry, language, memory),
                                         entry.enabled_at_start});
        }
    }
    return items;
}

fw::Status install_tray(fw::Host& host, const AppLocale& locale, const MenuMemory& memory,
                        const fw::Image& icon, MenuAction handle_menu) {
    // The menu is labelled from the locale's language at install time; later language changes go
    // through Tray::relabel.
    fw::TrayOptions tray{kTrayId, "Morvi", icon, tray_menu_items(locale.code.get(), memory)};
    // AlphaUiState is registered before the tray is created, so it exists even when creation
    // fails.
    host.manage<AlphaUiState>();
    if (const fw::Status built = host.create_tray(tray); !built.ok()) {
        return built;
    }
    // The handler is added only once the tray exists, and it captures host by reference, so the
    // host must outlive it.
    host.add_menu_handler([&host, handle_menu = std::move(handle_menu)](const std::string& id) {
        handle_tray_menu_event(host, id, handle_menu);
    });
    return fw::Status::success();
}

void handle_tray_menu_event(fw::Host& host, const std::string& id, const MenuAction& handle_menu) {
    // A detection action that reports true consumes the click; an empty MenuAction is skipped.
    if (handle_menu && handle_menu(id)) {
        return;
    }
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

std::string alpha_status_text(bool running, bool paused, bool interrupted,
                              std::optional<std::int64_t> snooze_until, std::int64_t now) {
    // The checks give precedence in this order: not running, snooze ahead, paused, interrupted,
    // then active. For example, a paused run snoozed until 5 minutes from now reads as snooze. A
    // snooze end at or before now falls through to the later checks.
    if (!running) {
        return "Status: bereit";
    }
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

void Tray::show_pause(bool paused) {
    // The flag is remembered so that a relabel shows the right pause label.
    memory_.paused.store(paused);
    fw::ignore_failure(host_.set_menu_item_text(kPauseItem, pause_label(language(), paused)));
}

void Tray::show_status(const std::string& german) {
    memory_.status_text.set(german);
    fw::ignore_failure(
        host_.set_menu_item_text(kStatusItem, moment::translate(language(), german)));
}

void Tray::show_engine_state(std::int32_t state, const std::string& german) {
    show_status(german);
    // Only the paused state flips the label to resume.
    show_pause(state == MORVI_STATE_PAUSED);
    // In the paused state pause stays enabled (to resume), while the snoozes are disabled:
    // can_snooze excludes it.
    fw::ignore_failure(host_.set_menu_item_enabled(kPauseItem, can_pause(state)));
    for (std::string_view snooze : kSnoozeItems) {
        fw::ignore_failure(host_.set_menu_item_enabled(std::string(snooze), can_snooze(state)));
    }
}

fw::CommandResult Tray::alpha_status(const NativeState& engine, bool running, bool paused,
                                     std::optional<std::int64_t> snooze_until, std::int64_t now) {
    // While the engine's own detection runs, its states rule the menu and the page's report
    // changes nothing.
    if (engine.running) {
        return fw::CommandResult::null();
    }
    // The report is stored before the status text is built; the interrupted flag comes from the
    // same state, set elsewhere.
    page_report_.running.store(running);
    page_report_.paused.store(paused);
    show_status(
        alpha_status_text(running, paused, page_report_.interrupted.load(), snooze_until, now));
    show_pause(paused);
    // Unlike the other methods, failures here are answered, and the first failure leaves the later
    // snooze entries unchanged.
    if (const fw::Status set = host_.set_menu_item_enabled(kPauseItem, running); !set.ok()) {
        return fw::CommandResult::error(set.error());
    }
    for (std::string_view snooze : kSnoozeItems) {
        if (const fw::Status set = host_.set_menu_item_enabled(std::string(snooze), running);
            !set.ok()) {
            return fw::CommandResult::error(set.error());
        }
    }
    return fw::CommandResult::null();
}

void Tray::relabel() {
    // The language is read once, so all entries are relabelled in the same one.
    const std::string lang = language();
    for (const TrayEntry& entry : kTrayEntries) {
        // Separators have no id to address and are skipped.
        if (!entry.id.empty()) {
            fw::ignore_failure(
                host_.set_menu_item_text(std::string(entry.id), entry_text(entry, lang, memory_)));
        }
    }
}

}  // namespace morvi
