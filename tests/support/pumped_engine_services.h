#pragma once

#include <functional>
#include <memory>

#include "analysis/detector.h"
#include "core/engine_services.h"
#include "preferences/memory_preferences.h"
#include "scheduling/fake_clock.h"
#include "scheduling/pumped_queue.h"
#include "sound/recording_sound_player.h"
#include "support/fake_capture.h"

namespace morvi::test {

// Engine services that run only when the test pumps them: a fake clock, pumped queues,
// in-memory preferences, a recording sound player and fake capture services. It must outlive
// the engine it serves.
struct PumpedEngineServices {
    // Without `makeDetector` every analysis fails.
    EngineServices engineServices(std::function<std::unique_ptr<Detector>()> makeDetector = {}) {
        return {clock,      engineQueue, uiQueue,      previewQueue,      preferences,
                soundQueue, soundPlayer, makeDetector, capture.provider()};
    }

    FakeClock clock;
    PumpedQueue engineQueue{clock};
    PumpedQueue uiQueue{clock};
    PumpedQueue previewQueue{clock};
    PumpedQueue soundQueue{clock};
    MemoryPreferences preferences;
    RecordingSoundPlayer soundPlayer;
    FakeCapture capture;
};

}  // namespace morvi::test
