#include "native/native_bridge.h"

#include "state/native_state.h"

namespace morvi::native_bridge {

void install(fw::Host& host, const EngineLink& engine) {
    host.manage<NativeState>();
    engine.register_callback(receive);
    engine.register_cue_callback(receive_cue);
}

// Engine and cue events are not acted on yet; registering already starts the engine, which
// saves its statistics at exit.
void receive(std::int32_t, double, double) {}
void receive_cue(std::int32_t, double, double) {}

}  // namespace morvi::native_bridge
