#pragma once

#include <limits>

#include "core/native_engine.h"

namespace morvi {

// Sets the fields a session start sets, until the capture session does it itself.
struct NativeEngineTestAccess {
    static void startDetection(NativeEngine& engine, double began) {
        engine.lifecycle_.wanted_ = true;
        engine.startupBegan_ = began;
        engine.startupFrameSeen_ = false;
        engine.announcedActive_ = false;
        engine.lastProcessed_ = -std::numeric_limits<double>::infinity();
    }
    static void snoozeUntil(NativeEngine& engine, Clock::WallTime until) {
        engine.lifecycle_.snoozeUntil_ = until;
    }
    static Clock::WallTime lastFrameAt(const NativeEngine& engine) { return engine.lastFrameAt_; }
};

}  // namespace morvi
