#pragma once

#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/serial_queue.h"

namespace morvi {

// What the engine runs on. The application passes the real services of the process; tests pass
// pumped queues, a fake clock and in-memory preferences. Everything here outlives the engine.
struct EngineServices {
    Clock& clock;
    SerialQueue& engineQueue;   // capture, analysis, the watchdog and every state change
    SerialQueue& uiQueue;       // windows, panels, alerts and sound playback
    SerialQueue& previewQueue;  // preview encoding
    Preferences& preferences;
};

}  // namespace morvi
