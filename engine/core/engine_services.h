#pragma once

#include <functional>
#include <memory>

#include "analysis/detector.h"
#include "desktop/process_capture.h"
#include "preferences/preferences.h"
#include "scheduling/clock.h"
#include "scheduling/serial_queue.h"
#include "sound/sound_player.h"

namespace morvi {

// What the engine runs on. The application passes the real services of the process; tests pass
// pumped queues, a fake clock and in-memory preferences. Everything here outlives the engine.
struct EngineServices {
    Clock& clock;
    SerialQueue& engineQueue;   // capture, analysis, the watchdog and every state change
    SerialQueue& uiQueue;       // windows, panels, alerts and sound playback
    SerialQueue& previewQueue;  // preview encoding
    Preferences& preferences;
    SerialQueue& soundQueue;   // rendering sound waves
    SoundPlayer& soundPlayer;  // used on the UI queue only
    // Called on the engine queue at the first analysis, so an engine that never sees a frame
    // loads no model. Without a detector every analysis fails.
    std::function<std::unique_ptr<Detector>()> makeDetector = {};
    // The camera, the alerts and the desktop, fetched on the engine queue the first time the
    // engine needs them, so that building an engine touches no camera and no system bus.
    std::function<CaptureServices&()> capture = process_capture_services;
};

}  // namespace morvi
