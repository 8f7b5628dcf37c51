#pragma once

#include "core/engine_services.h"
#include "preferences/memory_preferences.h"
#include "scheduling/clock.h"
#include "scheduling/thread_queue.h"
#include "sound/recording_sound_player.h"
#include "support/fake_capture.h"

namespace morvi::test {

// Engine services on real threads and the real clock, with fakes only where a test must not
// touch the machine (preferences, sound output, camera and desktop). It must outlive the
// engine it serves.
struct ThreadedEngineServices {
    EngineServices services() {
        return {clock,      engineQueue, uiQueue, previewQueue,      preferences,
                soundQueue, soundPlayer, {},      capture.provider()};
    }

    SystemClock clock;
    ThreadQueue engineQueue;
    ThreadQueue uiQueue;
    ThreadQueue previewQueue;
    MemoryPreferences preferences;
    ThreadQueue soundQueue;
    RecordingSoundPlayer soundPlayer;
    FakeCapture capture;
};

}  // namespace morvi::test
