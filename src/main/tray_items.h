/*
 * Fixed string ids for the tray and its menu entries, compared against clicked ids; the snooze ids
 * use underscores, unlike the hyphenated label keys they are shown with.
 */
#pragma once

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

}  // namespace morvi
