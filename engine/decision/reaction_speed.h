#pragma once

#include <cstdint>
#include <optional>

#include "preferences/preferences.h"

namespace morvi {

// How long the hand must stay near before the cue.
enum class ReactionSpeed : int { fast = 0, balanced = 1, patient = 2 };

std::optional<ReactionSpeed> reaction_speed_from_raw(std::int64_t raw);

// Reads the stored speed, migrating the older stored scale once; unreadable values fall back to
// balanced and are written back.
ReactionSpeed restore(Preferences& preferences);

}  // namespace morvi
