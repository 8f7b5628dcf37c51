#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvi {

// The user's sound cue settings; stored as the UTF-8 bytes of their JSON text.
struct SoundPreferences {
    bool enabled = false;
    std::int64_t preset = 1;
    double volume = 0.35;

    // Compact JSON with exactly "enabled", "preset" and "volume".
    std::string json() const;

    // Needs all three keys: a boolean, an integer and a finite number; other keys are ignored.
    // The values are taken as stored, without clamping.
    static std::optional<SoundPreferences> decode(std::string_view text);
};

}  // namespace morvi
