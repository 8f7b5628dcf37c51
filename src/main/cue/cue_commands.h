#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cue/cue_controller.h"
#include "fw/command.h"
#include "state/blur_animation.h"

namespace morvi::cue {

// The cue arguments of alpha_hint_style and show_visual_hint: "style", "intensity" and the
// optional "animation" (read_animation_argument reads it from the argument text).
struct CueArguments {
    std::string style;
    std::uint8_t intensity = 0;
    std::optional<BlurAnimation> animation;
};

// Stores the style and intensity of the next approach cue.
using SetHint = std::function<void(const std::string& style, std::uint8_t intensity)>;

// The bodies of the cue commands, on the UI thread; each answers null unless it names an error.

// Switches visual cues on or off; off always cancels the running cue.
fw::CommandResult alpha_hint_enabled(CueController& cues, bool enabled);
// Chooses the native (true) or the web renderer; a change is logged and cancels the running cue.
fw::CommandResult alpha_hint_renderer(CueController& cues, bool native);
// Stores the animation settings, then the style and intensity of the next approach cue.
fw::CommandResult alpha_hint_style(CueController& cues, const CueArguments& arguments,
                                   const SetHint& set_hint);
// Stores the animation settings, then shows a sample cue held for 1000 ms.
fw::CommandResult show_visual_hint(CueController& cues, const CueArguments& arguments);
// Logs a stage the overlay page reports, reduced to at most 16 ASCII letters and digits; the
// stage "painted", the cue's first frame drawn, also shows a window kept transparent until then
// and starts the cue's safety hide again.
fw::CommandResult trace_visual_hint(CueController& cues, std::uint64_t revision,
                                    std::string_view stage);
// The overlay page's answers; "reducedMotion" absent or null counts as false.
fw::CommandResult ready_visual_hint(CueController& cues, std::uint64_t revision,
                                    bool reduced_motion);
fw::CommandResult complete_visual_hint(CueController& cues, std::uint64_t revision,
                                       bool reduced_motion);

}  // namespace morvi::cue
