// Starting and stopping cues: renderer choice, revisions and the stored animation settings.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cue/blur_animation_json.h"
#include "cue/cue_controller.h"
#include "cue/cue_style.h"
#include "cue/log_numbers.h"

namespace morvi::cue {
namespace {

constexpr const char* flag(bool value) {
    return value ? "true" : "false";
}

// How long the page may take before the shell hides the cue itself: its whole fade-in, hold and
// fade-out and one second more. Wash-focus raises its colour and then its blur, so its fade-in
// runs twice.
std::uint64_t safety_hide_delay(std::string_view style, std::uint64_t hold_ms,
                                const BlurAnimation& animation) {
    const std::uint64_t fade_in = style == "wash-focus" ? 2 * animation.fadeIn : animation.fadeIn;
    const std::uint64_t total = hold_ms + fade_in + animation.fadeOut + 1000;
    // The fades are at most 3000 ms each once stored; only an absurd hold could overflow.
    return total < hold_ms ? UINT64_MAX : total;
}

std::string visual_hint_payload(std::uint64_t revision, std::uint64_t hold_ms,
                                std::string_view style, std::uint8_t intensity, bool held,
                                const BlurAnimation& animation) {
    const nlohmann::ordered_json payload{
        {"revision", revision}, {"preview_hold_ms", hold_ms},
        {"style", style},       {"intensity", intensity},
        {"held", held},         {"animation", blur_animation_json(animation)}};
    return payload.dump();
}

}  // namespace

CueController::CueController(fw::Host& host, HintWindowState& state,
                             std::unique_ptr<NativeCuePanel> panel, std::unique_ptr<HintLog> log,
                             std::unique_ptr<CueTime> time)
    : state_(state),
      panel_(std::move(panel)),
      log_(std::move(log)),
      overlay_(host),
      posts_(host),
      time_(*time),
      owned_time_(std::move(time)) {}

void CueController::hint_log(std::uint64_t revision, std::string_view message) {
    if (log_) {
        log_->append(revision, message);
    }
}

BlurAnimation CueController::animation() const {
    return state_.blur_animation.get();
}

fw::Status CueController::display_visual_hint(std::string_view style, std::uint8_t intensity,
                                              bool held, std::uint64_t hold_ms) {
    if (!state_.cues_enabled) {
        return fw::Status::success();
    }
    if (!is_cue_style(style)) {
        return fw::Status::failure("Unbekannte Hinweisvariante");
    }
    const std::uint8_t strength = clamp_cue_intensity(intensity);
    const std::string style_text(style);

    // Without a compositing manager the overlay page's translucent window would cover the screen
    // instead of tinting it: the panel, which draws a band there, shows every cue, samples too.
    if (state_.native_renderer || !panel_->screen_composited()) {
        const std::uint64_t revision = ++state_.revision;
        state_.safety_hide_ms = 0;
        const BlurAnimation animation = this->animation();
        hint_log(revision, "show renderer=native style=" + style_text + " intensity=" +
                               std::to_string(strength) + " hold_ms=" + std::to_string(hold_ms) +
                               " blur=" + shortest_decimal(animation.blur) +
                               " fade_in=" + std::to_string(animation.fadeIn) +
                               " fade_out=" + std::to_string(animation.fadeOut));
        // The panel reports through the cue callback whether it could draw; there is no
        // falling back to the overlay page.
        cue_show(*panel_, style, strength, animation.fadeIn, hold_ms, animation.fadeOut, revision,
                 animation.blur);
        return fw::Status::success();
    }

    if (!overlay_.exists()) {
        return fw::Status::failure("Hinweisfenster nicht verfügbar");
    }
    overlay_.fit_to_main();
    const std::uint64_t revision = ++state_.revision;
    const BlurAnimation animation = this->animation();
    hint_log(revision, "show style=" + style_text + " intensity=" + std::to_string(strength) +
                           " held=" + flag(held) + " hold_ms=" + std::to_string(hold_ms) +
                           " blur=" + shortest_decimal(animation.blur) +
                           " fade_in=" + std::to_string(animation.fadeIn) +
                           " fade_out=" + std::to_string(animation.fadeOut));
    state_.safety_hide_ms = held ? 0 : safety_hide_delay(style, hold_ms, animation);
    if (!held) {
        arm_safety_hide(revision);
    }
    return overlay_.send_event("morvi:visual-hint", visual_hint_payload(revision, hold_ms, style,
                                                                        strength, held, animation));
}

void CueController::cancel_visual_hint() {
    const std::uint64_t revision = ++state_.revision;
    state_.safety_hide_ms = 0;
    ++state_.fade_generation;
    state_.level_milli = 0;
    panel_->cancel();
    if (overlay_.exists()) {
        fw::ignore_failure(overlay_.hide());
    }
    fw::ignore_failure(overlay_.send_event("morvi:hint-cancel", std::to_string(revision)));
}

fw::Status CueController::store_blur_animation(const std::optional<BlurAnimation>& animation) {
    if (!animation) {
        return fw::Status::success();
    }
    if (!std::isfinite(animation->blur)) {
        return fw::Status::failure("Ungültige Unschärfe");
    }
    state_.blur_animation.set(BlurAnimation{
        std::clamp(animation->blur, 0.5, 10.0),
        std::clamp<std::uint64_t>(animation->fadeIn, 150, 3000),
        std::clamp<std::uint64_t>(animation->fadeOut, 150, 3000),
    });
    return fw::Status::success();
}

}  // namespace morvi::cue
