/*
 * Gives the C callbacks' integer codes scoped C++ names. Three enums mirror the public header's
 * macros one to one: EngineEvent for the engine callback's event code, EngineState for the value
 * carried with a State event, and CueEvent for the cue callback's codes. Each enumerator takes its
 * macro's value and the underlying type is int32_t, so a code cast between the callback's integer
 * and the enum keeps its value. A new code has to exist as a macro in the public header before it
 * can be named here.
 */
#pragma once

#include <cstdint>

#include "morvi_native.h"

namespace morvi {

// The engine callback's codes, named for C++; the values are those of the public header.
enum class EngineEvent : std::int32_t {
    // Only the values taken from the header matter, and the order of the enumerators carries no
    // meaning.
    Frame = MORVI_EVENT_FRAME,
    Approach = MORVI_EVENT_APPROACH,
    State = MORVI_EVENT_STATE,
    FrameError = MORVI_EVENT_FRAME_ERROR,
    RawFrame = MORVI_EVENT_RAW_FRAME,
    VisionStarted = MORVI_EVENT_VISION_STARTED,
    FaceFinished = MORVI_EVENT_FACE_FINISHED,
    HandsFinished = MORVI_EVENT_HANDS_FINISHED,
    QueueTick = MORVI_EVENT_QUEUE_TICK,
    Restart = MORVI_EVENT_RESTART,
    Stage = MORVI_EVENT_STAGE,
    ConnectionFlags = MORVI_EVENT_CONNECTION_FLAGS,
    DeviceSource = MORVI_EVENT_DEVICE_SOURCE,
    Interrupted = MORVI_EVENT_INTERRUPTED,
    RuntimeError = MORVI_EVENT_RUNTIME_ERROR,
    DeviceFlags = MORVI_EVENT_DEVICE_FLAGS,
    Dropped = MORVI_EVENT_DROPPED,
    Detections = MORVI_EVENT_DETECTIONS,
    HintActive = MORVI_EVENT_HINT_ACTIVE,
    Tracking = MORVI_EVENT_TRACKING,
    Inference = MORVI_EVENT_INFERENCE,
    PreviewEncode = MORVI_EVENT_PREVIEW_ENCODE,
    Cpu = MORVI_EVENT_CPU,
    Thermal = MORVI_EVENT_THERMAL,
    AnalysisSize = MORVI_EVENT_ANALYSIS_SIZE,
    RequestTimes = MORVI_EVENT_REQUEST_TIMES,
    Sound = MORVI_EVENT_SOUND,
    SoundRequest = MORVI_EVENT_SOUND_REQUEST,
    SoundStart = MORVI_EVENT_SOUND_START,
    SourceSize = MORVI_EVENT_SOURCE_SIZE,
    Prepare = MORVI_EVENT_PREPARE,
    Reason = MORVI_EVENT_REASON,
    Fingers = MORVI_EVENT_FINGERS,
    DetectionConfig = MORVI_EVENT_DETECTION_CONFIG,
    StartupStage = MORVI_EVENT_STARTUP_STAGE,
};

// The value a of EngineEvent::State.
enum class EngineState : std::int32_t {
    Stopped = MORVI_STATE_STOPPED,
    Starting = MORVI_STATE_STARTING,
    Active = MORVI_STATE_ACTIVE,
    Paused = MORVI_STATE_PAUSED,
    AccessDenied = MORVI_STATE_ACCESS_DENIED,
    CameraUnavailable = MORVI_STATE_CAMERA_UNAVAILABLE,
    StartFailed = MORVI_STATE_START_FAILED,
    Sleeping = MORVI_STATE_SLEEPING,
    WaitingForFrames = MORVI_STATE_WAITING_FOR_FRAMES,
    NoVideoConnection = MORVI_STATE_NO_VIDEO_CONNECTION,
    ChoosingCamera = MORVI_STATE_CHOOSING_CAMERA,
};

// The cue callback's codes.
enum class CueEvent : std::int32_t {
    Shown = MORVI_CUE_SHOWN,
    Committed = MORVI_CUE_COMMITTED,
    Complete = MORVI_CUE_COMPLETE,
    Hidden = MORVI_CUE_HIDDEN,
    Superseded = MORVI_CUE_SUPERSEDED,
    Unavailable = MORVI_CUE_UNAVAILABLE,
    SafetyNet = MORVI_CUE_SAFETY_NET,
};

}  // namespace morvi
