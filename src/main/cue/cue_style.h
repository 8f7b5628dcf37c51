#pragma once

#include <cstdint>
#include <string_view>

namespace morvi::cue {

// The six cue styles by the names the pages use; compared exactly, letter case included.
bool is_cue_style(std::string_view style);

// The engine's code of a style name: 1 "soft-focus" ... 5 "color-wash"; "lavender-vignette" and
// every other text give 0.
std::int32_t native_style_code(std::string_view style);

// A cue strength is 1 to 3: 0 becomes 1, anything above 3 becomes 3.
std::uint8_t clamp_cue_intensity(std::uint8_t intensity);

}  // namespace morvi::cue
