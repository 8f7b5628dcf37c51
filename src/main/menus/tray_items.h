#pragma once

#include <array>
#include <string_view>

namespace morvi {

// Ids of the tray and its menu's entries.
inline constexpr char kTrayId[] = "morvi-tray";
inline constexpr char kStatusItem[] = "status";
inline constexpr char kOpenItem[] = "open";
inline constexpr char kPauseItem[] = "pause";
inline constexpr char kSnooze15Item[] = "snooze_15";
inline constexpr char kSnooze30Item[] = "snooze_30";
inline constexpr char kSnooze60Item[] = "snooze_60";
inline constexpr char kPreviewItem[] = "hint_preview";
inline constexpr char kSettingsItem[] = "settings";
inline constexpr char kQuitItem[] = "quit";

inline constexpr std::array<std::string_view, 3> kSnoozeItems{kSnooze15Item, kSnooze30Item,
                                                              kSnooze60Item};

// One entry of the tray menu, in menu order; an empty id is a separator. The status line and the
// pause entry take their text from what the tray remembers, every other entry from its label key.
struct TrayEntry {
    std::string_view id;
    std::string_view label_key;
    bool enabled_at_start;
};

// The one list of the tray menu's entries: the menu is built from it and relabelled from it.
inline constexpr std::array<TrayEntry, 14> kTrayEntries{{
    {kStatusItem, "", false},
    {"", "", true},
    {kOpenItem, "open", true},
    {kPauseItem, "pause", false},
    {"", "", true},
    {kSnooze15Item, "snooze-15", false},
    {kSnooze30Item, "snooze-30", false},
    {kSnooze60Item, "snooze-60", false},
    {"", "", true},
    {kPreviewItem, "preview", true},
    {"", "", true},
    {kSettingsItem, "settings", true},
    {"", "", true},
    {kQuitItem, "quit", true},
}};

}  // namespace morvi
