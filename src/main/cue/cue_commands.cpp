/*
 * Thin bodies of the cue commands that pass parsed arguments to the CueController and turn its
 * statuses into null or an error text. The style commands store the animation settings first, so a
 * refused blur leaves style, intensity and the running cue as they were.
 */
#include "cue/cue_commands.h"

#include <cstddef>
#include <string>

namespace morvi::cue {
namespace {

// The most characters a trace stage keeps; filtering stops once this many are kept.
constexpr std::size_t kTraceStageLength = 16;

// Success answers null; a failure answers with its error text.
fw::CommandResult answer(const fw::Status& status) {
    return status.ok() ? fw::CommandResult::null() : fw::CommandResult::error(status.error());
}

bool ascii_letter_or_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

fw::CommandResult alpha_hint_enabled(CueController& cues, bool enabled) {
    cues.state().cues_enabled = enabled;
    if (!enabled) {
        cues.cancel_visual_hint();
    }
    return fw::CommandResult::null();
}

fw::CommandResult alpha_hint_renderer(CueController& cues, bool native) {
    HintWindowState& state = cues.state();
    // exchange stores the new choice and returns the old one, so asking again for the current
    // renderer neither logs nor cancels.
    if (state.native_renderer.exchange(native) == native) {
        return fw::CommandResult::null();
    }
    cues.hint_log(state.revision, native ? "renderer=native" : "renderer=web");
    cues.cancel_visual_hint();
    return fw::CommandResult::null();
}

fw::CommandResult alpha_hint_style(CueController& cues, const CueArguments& arguments,
                                   const SetHint& set_hint) {
    if (const fw::Status stored = cues.store_blur_animation(arguments.animation); !stored.ok()) {
        return answer(stored);
    }
    set_hint(arguments.style, arguments.intensity);
    return fw::CommandResult::null();
}

fw::CommandResult show_visual_hint(CueController& cues, const CueArguments& arguments) {
    if (const fw::Status stored = cues.store_blur_animation(arguments.animation); !stored.ok()) {
        return answer(stored);
    }
    // A sample is not held, so on the web renderer the controller arms its safety hide for it.
    return answer(cues.display_visual_hint(arguments.style, arguments.intensity, false, 1000));
}

fw::CommandResult trace_visual_hint(CueController& cues, std::uint64_t revision,
                                    std::string_view stage) {
    std::string kept;
    // Characters that are not ASCII letters or digits are dropped without being counted:
    // "paint-ed!" keeps "painted" and so counts as the painted stage, while a 30-letter stage
    // keeps its first 16.
    for (const char c : stage) {
        if (kept.size() == kTraceStageLength) {
            break;
        }
        if (ascii_letter_or_digit(c)) {
            kept.push_back(c);
        }
    }
    // A stage made only of dropped characters leaves nothing and is not logged.
    if (!kept.empty()) {
        cues.hint_log(revision, "renderer " + kept);
    }
    if (kept == "painted") {
        cues.painted_visual_hint(revision);
    }
    return fw::CommandResult::null();
}

fw::CommandResult ready_visual_hint(CueController& cues, std::uint64_t revision,
                                    bool reduced_motion) {
    return answer(cues.ready_visual_hint(revision, reduced_motion));
}

fw::CommandResult complete_visual_hint(CueController& cues, std::uint64_t revision,
                                       bool reduced_motion) {
    cues.complete_visual_hint(revision, reduced_motion);
    return fw::CommandResult::null();
}

}  // namespace morvi::cue
