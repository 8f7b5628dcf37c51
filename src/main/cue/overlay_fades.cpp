// The overlay page's clock: its answers, level fades, the window's alpha and the timed hides.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cue/cue_controller.h"
#include "cue/level_curve.h"
#include "cue/log_numbers.h"

namespace morvi::cue {
namespace {

using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds kFadeStep{16};
// The fades a page that asks for reduced motion gets at most.
constexpr std::uint64_t kReducedFadeMs = 150;
constexpr std::uint64_t kHideAfterFadeOutMs = 80;
constexpr std::uint64_t kFallbackFadeMs = 150;
constexpr std::uint64_t kFallbackHideMs = 230;
// Nearly transparent: the page has faded to nothing, and the window stays quiet until hidden.
constexpr double kGateAlpha = 0.02;

std::int64_t milli(double level) {
    return std::llround(std::clamp(level, 0.0, 1.0) * 1000.0);
}

// Longer than any hide or fade the controller asks for; keeps the conversion in range.
Milliseconds duration(std::uint64_t ms) {
    constexpr std::uint64_t kLongest = 24ULL * 60 * 60 * 1000;
    return Milliseconds(static_cast<Milliseconds::rep>(std::min(ms, kLongest)));
}

std::uint64_t reduced(std::uint64_t fade_ms, bool reduced_motion) {
    return reduced_motion ? std::min(fade_ms, kReducedFadeMs) : fade_ms;
}

constexpr const char* flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

fw::Status CueController::ready_visual_hint(std::uint64_t revision, bool reduced_motion) {
    if (!state_.cues_enabled || revision != state_.revision) {
        hint_log(revision, "ready stale");
        return fw::Status::success();
    }
    const std::uint64_t fade_in = reduced(animation().fadeIn, reduced_motion);
    if (overlay_.exists()) {
        const bool was_visible = overlay_.visible();
        if (!was_visible) {
            fade_overlay_level(revision, "in", 0, false, 0.0);
        }
        // A window shown again shows the last frame its page drew, an earlier cue's, until the
        // page has drawn this one, which a busy machine may delay well into the fade-in: until
        // then it stays transparent (so does one still waiting for an earlier cue's frame).
        if (!was_visible || state_.undrawn_revision != 0) {
            state_.undrawn_revision = revision;
            put_overlay_alpha(revision, "until drawn", 0.0);
        } else {
            put_overlay_alpha(revision, "before show", 1.0);
        }
        if (const fw::Status shown = overlay_.show(); !shown.ok()) {
            return shown;
        }
        hint_log(revision, std::string("ready window=shown was_visible=") + flag(was_visible) +
                               " fade_in_ms=" + std::to_string(fade_in));
    }
    fade_overlay_level(revision, "in", fade_in, false, 1.0);
    return fw::Status::success();
}

void CueController::complete_visual_hint(std::uint64_t revision, bool reduced_motion) {
    if (revision != state_.revision || state_.completed_revision.exchange(revision) == revision) {
        hint_log(revision, "complete stale");
        return;
    }
    const std::uint64_t fade_out = reduced(animation().fadeOut, reduced_motion);
    hint_log(revision, "complete fade_out_ms=" + std::to_string(fade_out) +
                           " reduced=" + flag(reduced_motion) +
                           " hide_after_ms=" + std::to_string(fade_out + kHideAfterFadeOutMs));
    fade_overlay_level(revision, "out", fade_out, true, 0.0);
    schedule_hint_hide(revision, fade_out + kHideAfterFadeOutMs, false, false, "complete");
}

void CueController::fade_overlay_level(std::uint64_t revision, std::string_view reason,
                                       std::uint64_t duration_ms, bool exhale, double target) {
    const std::uint64_t generation = ++state_.fade_generation;
    const double from = static_cast<double>(state_.level_milli.load()) / 1000.0;
    const double to = std::isnan(target) ? 0.0 : std::clamp(target, 0.0, 1.0);
    const std::string name(reason);
    hint_log(revision, "fade " + name + " start " + three_decimals(from) + "->" +
                           three_decimals(to) + " ms=" + std::to_string(duration_ms) +
                           " curve=" + (exhale ? "exhale" : "inhale"));
    const bool started = duration_ms > 0 && time_.start_thread([this, revision, name, from, to,
                                                                duration_ms, generation] {
        run_fade(revision, name, from, to, duration_ms, generation);
    });
    if (started) {
        return;
    }
    // A 0-ms fade, or no thread for a longer one: the level jumps to its target now.
    state_.level_milli = milli(to);
    send_level(revision, to);
    if (duration_ms > 0 && name == "out") {
        put_overlay_alpha(revision, "gate before hide", kGateAlpha);
    }
}

void CueController::run_fade(std::uint64_t revision, std::string reason, double from, double to,
                             std::uint64_t duration_ms, std::uint64_t generation) {
    const CueTime::Instant started = time_.now();
    const double length = static_cast<double>(duration_ms);
    double level = from;
    double elapsed_ms = 0.0;
    for (double t = 0.0; t < 1.0;) {
        if (!time_.sleep_for(kFadeStep)) {
            return;
        }
        if (state_.fade_generation != generation) {
            hint_log(revision, "fade " + reason + " superseded");
            return;
        }
        // Progress from the clock, not from the steps: a late wake-up neither stretches nor
        // shortens the fade, and the last step lands on the target exactly.
        elapsed_ms = std::chrono::duration<double, std::milli>(time_.now() - started).count();
        t = std::min(elapsed_ms / length, 1.0);
        level = level_for(from, to, t);
        state_.level_milli = milli(level);
        send_level(revision, level);
    }
    hint_log(revision, "fade " + reason + " end level=" + three_decimals(level) +
                           " actual_ms=" + std::to_string(static_cast<std::uint64_t>(elapsed_ms)));
    if (reason == "out") {
        posts_.post([this, revision] {
            // Only while this cue is still the newest: a cue requested meanwhile may already
            // have shown the window at full alpha, and would otherwise play at 2 %.
            if (state_.revision == revision) {
                put_overlay_alpha(revision, "gate before hide", kGateAlpha);
            }
        });
    }
}

void CueController::send_level(std::uint64_t revision, double level) {
    const nlohmann::ordered_json payload{{"revision", revision}, {"level", level}};
    overlay_.post_event("morvi:hint-level", payload.dump());
}

void CueController::put_overlay_alpha(std::uint64_t revision, std::string_view reason,
                                      double alpha) {
    overlay_.post_alpha(alpha);
    hint_log(revision, "alpha " + three_decimals(alpha) + " " + std::string(reason));
}

void CueController::painted_visual_hint(std::uint64_t revision) {
    if (revision != state_.revision) {
        return;
    }
    std::uint64_t undrawn = revision;
    if (state_.undrawn_revision.compare_exchange_strong(undrawn, 0)) {
        put_overlay_alpha(revision, "drawn", 1.0);
    }
    if (state_.completed_revision == revision || state_.safety_hide_ms == 0) {
        return;
    }
    hint_log(revision, "safety from first frame after_ms=" + std::to_string(state_.safety_hide_ms));
    arm_safety_hide(revision);
}

void CueController::schedule_hint_hide(std::uint64_t revision, std::uint64_t delay_ms,
                                       bool only_if_incomplete, bool fade_first,
                                       std::string_view reason) {
    const std::string name(reason);
    schedule_decision(delay_ms, [this, revision, delay_ms, only_if_incomplete, fade_first, name] {
        decide_hide(revision, delay_ms, only_if_incomplete, fade_first, name);
    });
}

void CueController::arm_safety_hide(std::uint64_t revision) {
    const std::uint64_t generation = ++state_.safety_generation;
    const std::uint64_t delay_ms = state_.safety_hide_ms;
    schedule_decision(delay_ms, [this, revision, delay_ms, generation] {
        if (state_.safety_generation != generation) {
            hint_log(revision, "fallback superseded after_ms=" + std::to_string(delay_ms));
            return;
        }
        // The page has answered and its window is up, still transparent: a busy machine has not
        // let it draw yet. Hidden now, the cue would never be seen. Its first frame arms the
        // safety hide again; a page that draws nothing (one whose process was lost) is hidden
        // after as long again.
        if (state_.undrawn_revision == revision) {
            hint_log(revision,
                     "fallback waits for the first frame after_ms=" + std::to_string(delay_ms));
            schedule_decision(delay_ms, [this, revision, delay_ms, generation] {
                if (state_.safety_generation == generation) {
                    decide_hide(revision, delay_ms, true, true, "no first frame");
                }
            });
            return;
        }
        decide_hide(revision, delay_ms, true, true, "fallback");
    });
}

void CueController::schedule_decision(std::uint64_t delay_ms, std::function<void()> decide) {
    const bool started = time_.start_thread([this, delay_ms, decide] {
        if (time_.sleep_for(duration(delay_ms))) {
            posts_.post(decide);
        }
    });
    if (!started) {
        // Better early than never: a window left up would lie over the screen until the next cue.
        posts_.post(decide);
    }
}

void CueController::decide_hide(std::uint64_t revision, std::uint64_t delay_ms,
                                bool only_if_incomplete, bool fade_first,
                                const std::string& reason) {
    const std::uint64_t current = state_.revision;
    const std::uint64_t completed = state_.completed_revision;
    if (current != revision || (completed == current && only_if_incomplete)) {
        hint_log(revision, "hide skipped reason=" + reason + " current=" + std::to_string(current) +
                               " completed=" + std::to_string(completed));
        return;
    }
    if (fade_first) {
        hint_log(revision, "fallback after_ms=" + std::to_string(delay_ms));
        fade_overlay_level(revision, "out", kFallbackFadeMs, true, 0.0);
        schedule_hint_hide(revision, kFallbackHideMs, true, false, reason);
        return;
    }
    hide_hint_overlay(revision, reason, delay_ms);
}

void CueController::hide_hint_overlay(std::uint64_t revision, std::string_view reason,
                                      std::uint64_t after_ms) {
    if (overlay_.exists()) {
        fw::ignore_failure(overlay_.hide());
    }
    hint_log(revision,
             "hide reason=" + std::string(reason) + " after_ms=" + std::to_string(after_ms));
    fw::ignore_failure(overlay_.send_event("morvi:hint-reset", std::to_string(revision)));
}

}  // namespace morvi::cue
