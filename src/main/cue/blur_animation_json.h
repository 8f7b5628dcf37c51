#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "state/blur_animation.h"

namespace morvi::cue {

// A BlurAnimation read from JSON, or why it was refused.
struct BlurAnimationReading {
    std::optional<BlurAnimation> animation;
    std::string error;  // empty when read
};

// The optional "animation" argument of a cue command, read from the command's whole argument
// text: a parsed object keeps only the last of two equal keys, so the text itself is read.
struct AnimationArgument {
    bool ok = true;
    std::optional<BlurAnimation> animation;  // none when absent or null
    std::string error;                       // set when !ok
};

// Reads the JSON text of one animation value: an object with "blur" (a number), "fadeIn" and
// "fadeOut" (non-negative integers), each exactly once (other keys are ignored), or the array
// [blur, fadeIn, fadeOut]. A missing, repeated or mistyped value refuses the whole value.
BlurAnimationReading read_blur_animation(std::string_view json_text);

// Reads the "animation" member of a command's argument object (absent or null: none), with the
// rules of read_blur_animation; the member given twice is refused as well.
AnimationArgument read_animation_argument(std::string_view args_json);

// {"blur":…,"fadeIn":…,"fadeOut":…} in that order.
nlohmann::ordered_json blur_animation_json(const BlurAnimation& animation);

}  // namespace morvi::cue
