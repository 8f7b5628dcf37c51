#include "native/engine_link.h"

namespace morvi {

EngineLink native_engine_link() {
    return {morvi_native_register, morvi_native_cue_register, morvi_native_flush,
            morvi_background_notice, morvi_native_stop};
}

}  // namespace morvi
