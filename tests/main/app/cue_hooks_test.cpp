/*
 * Installs a cue controller with a recording panel and a recording log, then drives it through the
 * native bridge hooks that cue_controller_hooks returns. It checks that a request with a known
 * style reaches the panel and is logged, that an unknown style is refused, and that the bridge's
 * own log lines go to the same log with the hints' revision.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cue_hooks.h"
#include "cue/cue_setup.h"
#include "cue/fake/recording_cue_panel.h"
#include "cue/fake/recording_hint_log.h"
#include "fw/fake/fake_host.h"
#include "state/hint_window_state.h"

namespace morvi {
namespace {

TEST(CueHooks, TheBridgesCueRequestsAndCueLogLinesReachTheInstalledController) {
    fw::FakeHost host;
    HintWindowState hints("cues.log");
    auto panel = std::make_unique<cue::RecordingCuePanel>();
    auto log = std::make_unique<cue::RecordingHintLog>();
    const cue::RecordingCuePanel& shown = *panel;
    const cue::RecordingHintLog& lines = *log;
    // Ownership of the panel and the log moves into the controller; the references taken above
    // stay the only way to inspect them.
    cue::install_cue_controller(host, hints, std::move(panel), std::move(log));
    // Cues are switched on after installation and before the first request.
    hints.cues_enabled = true;
    const native_bridge::BridgeHooks hooks = cue_controller_hooks();

    // Asks for intensity 7; the panel records 3 (see below).
    EXPECT_TRUE(hooks.request_cue(host, "soft-focus", 7, false, 1000).ok());
    // Style names are case-sensitive: "Soft-Focus" is refused with this error, and nothing is
    // shown.
    EXPECT_EQ(hooks.request_cue(host, "Soft-Focus", 2, false, 1000).error(),
              "Unbekannte Hinweisvariante");
    hooks.cue_log(host, 1, "native-cue unavailable");

    ASSERT_EQ(shown.shown().size(), 1u);
    EXPECT_EQ(shown.shown()[0].intensity, 3);
    // The show line carries the hint window's blur 4 and fades of 800 ms, and each line carries
    // "rev=1".
    EXPECT_EQ(lines.lines(),
              (std::vector<std::string>{"rev=1 show renderer=native style=soft-focus intensity=3 "
                                        "hold_ms=1000 blur=4 fade_in=800 fade_out=800",
                                        "rev=1 native-cue unavailable"}));
}

}  // namespace
}  // namespace morvi
