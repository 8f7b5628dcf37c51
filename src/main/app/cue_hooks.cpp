/*
 * Builds bridge hooks that send cue requests and cue-log lines to the host's cue controller, which
 * is looked up through host.state on every call.
 */
#include "app/cue_hooks.h"

#include "cue/cue_controller.h"

namespace morvi {

native_bridge::BridgeHooks cue_controller_hooks() {
    native_bridge::BridgeHooks hooks;
    // Neither lambda captures anything; the host arrives as an argument. The controller must
    // therefore be registered before the bridge first calls either hook.
    hooks.request_cue = [](fw::Host& host, const std::string& style, std::uint8_t intensity,
                           bool held, std::uint64_t hold_ms) {
        return host.state<cue::CueController>().display_visual_hint(style, intensity, held,
                                                                    hold_ms);
    };
    hooks.cue_log = [](fw::Host& host, std::uint64_t revision, const std::string& message) {
        host.state<cue::CueController>().hint_log(revision, message);
    };
    return hooks;
}

}  // namespace morvi
