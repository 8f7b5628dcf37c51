/*
 * Connects the shell's EngineLink to the engine's exported C functions, and passes the run folder
 * as a C path, null when there is none.
 */
#include "native/engine_link.h"

namespace morvi {

EngineLink native_engine_link() {
    return {morvi_native_register, morvi_native_cue_register, morvi_native_flush,
            morvi_background_notice, morvi_native_stop};
}

void share_folder_with_engine(const std::optional<std::filesystem::path>& folder, bool writable) {
    morvi_native_folder(folder ? folder->c_str() : nullptr, writable ? 1 : 0);
}

}  // namespace morvi
