/*
 * Checks cue style names and gives each its engine code, which is its position in one table; also
 * clamps cue strengths.
 */
#include "cue/cue_style.h"

#include <algorithm>
#include <array>

namespace morvi::cue {
namespace {

// Index = the engine's style code.
constexpr std::array<std::string_view, 6> kStyles{"lavender-vignette", "soft-focus", "desaturate",
                                                  "ambient-glow",      "wash-focus", "color-wash"};

}  // namespace

bool is_cue_style(std::string_view style) {
    return std::find(kStyles.begin(), kStyles.end(), style) != kStyles.end();
}

std::int32_t native_style_code(std::string_view style) {
    const auto found = std::find(kStyles.begin(), kStyles.end(), style);
    // The distance from begin is the index, so "desaturate" gives 2; an unknown name falls back to
    // 0, the code of the first style.
    return found == kStyles.end() ? 0 : static_cast<std::int32_t>(found - kStyles.begin());
}

std::uint8_t clamp_cue_intensity(std::uint8_t intensity) {
    return std::clamp<std::uint8_t>(intensity, 1, 3);
}

}  // namespace morvi::cue
