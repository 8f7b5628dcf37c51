#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "cue/cue_time.h"
#include "cue/hint_log.h"
#include "cue/native_cue_panel.h"
#include "cue/overlay_channel.h"
#include "cue/owned_posts.h"
#include "fw/host.h"
#include "fw/status.h"
#include "state/blur_animation.h"
#include "state/hint_window_state.h"

namespace morvi::cue {

// The cue overlay controller: decides whether a visual cue is shown, by which renderer and under
// which revision, runs the overlay page's clock (level fades, window alpha, timed hides) and is
// the one place that stops a running cue. One instance for the process, kept as managed state.
//
// Requests, commands and hide decisions run on the UI thread; level fades and hide timers run on
// short-lived threads of `time`, which the controller's destruction stops and joins. Without a
// `log` no cue log is kept.
class CueController {
  public:
    CueController(fw::Host& host, HintWindowState& state, std::unique_ptr<NativeCuePanel> panel,
                  std::unique_ptr<HintLog> log, std::unique_ptr<CueTime> time);
    CueController(const CueController&) = delete;
    CueController& operator=(const CueController&) = delete;

    HintWindowState& state() { return state_; }
    // Appends one line to the cue log; nothing when no cue log is kept.
    void hint_log(std::uint64_t revision, std::string_view message);

    // Starts one cue with the chosen renderer; success also when cues are off (nothing happens).
    // Errors: "Unbekannte Hinweisvariante", "Hinweisfenster nicht verfügbar", or the framework's
    // text when the overlay page could not be sent the request.
    fw::Status display_visual_hint(std::string_view style, std::uint8_t intensity, bool held,
                                   std::uint64_t hold_ms);
    // Stops every cue, native or web, under a new revision.
    void cancel_visual_hint();
    // Clamps and stores the animation settings (none: nothing changes). Error: "Ungültige
    // Unschärfe" for a blur that is not finite.
    fw::Status store_blur_animation(const std::optional<BlurAnimation>& animation);

    // The overlay page has the cue's request: show the window and fade the level in. Error: the
    // framework's text when the window could not be shown.
    fw::Status ready_visual_hint(std::uint64_t revision, bool reduced_motion);
    // The overlay page has held the cue: fade the level out and hide the window after it.
    void complete_visual_hint(std::uint64_t revision, bool reduced_motion);
    // The overlay page has drawn the cue's first frame and starts its hold only now: a window
    // kept transparent until then shows, and the safety hide starts again from here, so that it
    // does not cut short a page that drew late.
    void painted_visual_hint(std::uint64_t revision);

    // Starts a level fade towards `target` ("in" or "out"; an "out" fade that runs to its end
    // makes the window nearly transparent); returns at once. A 0-ms fade sets the level now.
    void fade_overlay_level(std::uint64_t revision, std::string_view reason,
                            std::uint64_t duration_ms, bool exhale, double target);
    // Sets the overlay window's alpha, always by way of the UI thread's queue.
    void put_overlay_alpha(std::uint64_t revision, std::string_view reason, double alpha);
    // After `delay_ms` decides on the UI thread whether the cue's window is hidden; returns at
    // once. Skipped when a newer cue exists (or, with only_if_incomplete, when the page completed
    // the cue); with fade_first the level is first faded out over 150 ms.
    void schedule_hint_hide(std::uint64_t revision, std::uint64_t delay_ms, bool only_if_incomplete,
                            bool fade_first, std::string_view reason);
    // Schedules the safety hide of a web cue whose page may never complete it; an earlier arming
    // of it is void from now on. When it comes while the page has answered but not yet drawn the
    // cue, it waits as long again for that first frame, which arms it anew.
    void arm_safety_hide(std::uint64_t revision);
    // Hides the overlay window now and tells the page with "morvi:hint-reset".
    void hide_hint_overlay(std::uint64_t revision, std::string_view reason, std::uint64_t after_ms);

  private:
    void run_fade(std::uint64_t revision, std::string reason, double from, double to,
                  std::uint64_t duration_ms, std::uint64_t generation);
    void decide_hide(std::uint64_t revision, std::uint64_t delay_ms, bool only_if_incomplete,
                     bool fade_first, const std::string& reason);
    void schedule_decision(std::uint64_t delay_ms, std::function<void()> decide);
    void send_level(std::uint64_t revision, double level);
    BlurAnimation animation() const;

    HintWindowState& state_;
    std::unique_ptr<NativeCuePanel> panel_;
    std::unique_ptr<HintLog> log_;
    OverlayChannel overlay_;
    // Work for the UI thread from fade and timer threads; a no-op once the controller is gone.
    OwnedPosts posts_;
    CueTime& time_;
    // Last: its threads use everything above, so its destruction, which stops and joins them,
    // comes first.
    std::unique_ptr<CueTime> owned_time_;
};

}  // namespace morvi::cue
