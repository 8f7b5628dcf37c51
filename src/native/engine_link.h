#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "morvi_native.h"

namespace morvi {

// The engine functions the shell's start, end and native bridge call; the real engine in the
// application, a recording one in tests.
struct EngineLink {
    std::function<void(NativeCallback)> register_callback;
    std::function<void(NativeCallback)> register_cue_callback;
    std::function<void()> flush;
    std::function<void()> background_notice;
    // Stops detection and waits for the engine queue to have done it.
    std::function<void()> stop;
};

EngineLink native_engine_link();

// Hands the engine the application's folder for this run (nothing: none) and whether files may be
// saved there, before anything else reaches the engine.
void share_folder_with_engine(const std::optional<std::filesystem::path>& folder, bool writable);

}  // namespace morvi
