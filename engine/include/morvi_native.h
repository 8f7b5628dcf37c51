#ifndef MORVI_NATIVE_H
#define MORVI_NATIVE_H

/* The engine's flat interface: plain scalars in, NUL-terminated UTF-8 strings out. Every
 * string returned by a morvi_ function is a fresh heap copy that belongs to the caller, who
 * releases it with morvi_native_free_string; a null result means the copy could not be made.
 * Booleans arrive as 32-bit integers: 0 is false, anything else true.
 *
 * Threads: "engine queue, async" functions post their work and return at once; "engine queue,
 * sync" functions wait until the engine queue has run it. The engine callback runs on the
 * engine queue and blocks it; it must return quickly and should not call the waiting
 * functions (a call made there anyway runs inline instead of waiting for itself). The cue
 * callback runs on the UI thread, the thread that iterates the GLib default main context. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MORVI_EXPORT __attribute__((visibility("default")))
#else
#define MORVI_EXPORT
#endif

/* Both callbacks: an event code and two values; integer payloads travel as exact doubles and a
 * value that carries nothing is 0. There is no user-data pointer; the function must stay valid
 * for the life of the process. */
typedef void (*NativeCallback)(int32_t code, double a, double b);

/* Codes of the engine callback. Code 11 is never sent. */
typedef enum MorviEngineEvent {
    MORVI_EVENT_FRAME = 1,             /* a: nearest distance in face widths or -1, b: hands */
    MORVI_EVENT_APPROACH = 2,          /* a new approach episode */
    MORVI_EVENT_STATE = 3,             /* a: MorviEngineState */
    MORVI_EVENT_FRAME_ERROR = 4,       /* analysis failed or a sample had no image */
    MORVI_EVENT_RAW_FRAME = 5,         /* every sample the camera delivers */
    MORVI_EVENT_VISION_STARTED = 6,    /* analysis began */
    MORVI_EVENT_FACE_FINISHED = 7,     /* face landmarks found */
    MORVI_EVENT_HANDS_FINISHED = 8,    /* hand pose found */
    MORVI_EVENT_QUEUE_TICK = 9,        /* first step of every watchdog tick */
    MORVI_EVENT_RESTART = 10,          /* the watchdog restarts a stalled session */
    MORVI_EVENT_STAGE = 12,            /* a: stage marker 1-6 */
    MORVI_EVENT_CONNECTION_FLAGS = 13, /* a: bit 0 enabled, bit 1 active; -1 none */
    MORVI_EVENT_DEVICE_SOURCE = 14,    /* a: 1 built-in camera, 2 any other */
    MORVI_EVENT_INTERRUPTED = 15,      /* a: -1, interruption status unavailable */
    MORVI_EVENT_RUNTIME_ERROR = 16,    /* a: the capture error's code or 0 */
    MORVI_EVENT_DEVICE_FLAGS = 17,     /* a: bit 0 connected, bit 1 suspended */
    MORVI_EVENT_DROPPED = 18,          /* the camera dropped a sample */
    MORVI_EVENT_DETECTIONS = 19,       /* a: faces, b: hands */
    MORVI_EVENT_HINT_ACTIVE = 20,      /* a: 1 while the cue condition holds */
    MORVI_EVENT_TRACKING = 21,         /* a: 1 when tracking is unusable, b: tracking issue */
    MORVI_EVENT_INFERENCE = 22,        /* a: ms from acceptance to the end of the analysis */
    MORVI_EVENT_PREVIEW_ENCODE = 23,   /* a: ms to encode one preview frame */
    MORVI_EVENT_CPU = 24,              /* a: CPU percent of one core, b: peak memory in MiB */
    MORVI_EVENT_THERMAL = 25,          /* a: thermal state 0-3, b: profile bits */
    MORVI_EVENT_ANALYSIS_SIZE = 26,    /* a: width, b: height of the analysis image */
    MORVI_EVENT_REQUEST_TIMES = 27,    /* a: face ms, b: hand ms */
    MORVI_EVENT_SOUND = 28,            /* a: 1 when sound cues are on, b: volume 0-1 */
    MORVI_EVENT_SOUND_REQUEST = 29,    /* a sound was requested */
    MORVI_EVENT_SOUND_START = 30,      /* a: ms until playback, b: 1 started, 0 failed */
    MORVI_EVENT_SOURCE_SIZE = 31,      /* a: width, b: height of the camera image */
    MORVI_EVENT_PREPARE = 32,          /* a: ms until the analysis image was ready */
    MORVI_EVENT_REASON = 33,           /* a: reason 1-7, b: gate phase 0-5 */
    MORVI_EVENT_FINGERS = 34,          /* a: usable fingers, b: of those on the fallback joint */
    MORVI_EVENT_DETECTION_CONFIG = 35, /* a: detection mode 0 mouth 1 face, b: gate radius */
    MORVI_EVENT_STARTUP_STAGE = 36     /* a: startup phase 1-4, b: ms since the start began */
} MorviEngineEvent;

/* The value a of MORVI_EVENT_STATE. 7 is never sent. */
typedef enum MorviEngineState {
    MORVI_STATE_STOPPED = 0,
    MORVI_STATE_STARTING = 1,
    MORVI_STATE_ACTIVE = 2,
    MORVI_STATE_PAUSED = 3, /* paused or snoozed */
    MORVI_STATE_ACCESS_DENIED = 4,
    MORVI_STATE_CAMERA_UNAVAILABLE = 5,
    MORVI_STATE_START_FAILED = 6,
    MORVI_STATE_SLEEPING = 8,
    MORVI_STATE_WAITING_FOR_FRAMES = 9,
    MORVI_STATE_NO_VIDEO_CONNECTION = 10,
    MORVI_STATE_CHOOSING_CAMERA = 11
} MorviEngineState;

/* Codes of the cue callback; a is always the cue's revision. */
typedef enum MorviCueEvent {
    MORVI_CUE_SHOWN = 1,       /* b: 1 when backdrop filters are available, else 0 */
    MORVI_CUE_COMMITTED = 2,   /* b: total duration in ms */
    MORVI_CUE_COMPLETE = 3,    /* b: ms since the cue started */
    MORVI_CUE_HIDDEN = 4,      /* after COMPLETE or SAFETY_NET */
    MORVI_CUE_SUPERSEDED = 5,  /* a: the current revision */
    MORVI_CUE_UNAVAILABLE = 6, /* no screen or no way to draw */
    MORVI_CUE_SAFETY_NET = 7   /* b: ms since the cue started */
} MorviCueEvent;

/* Caller's thread, before any other call: the folder the engine keeps its files in for this run,
 * as the application settled it at start, so that the application and the engine use the same
 * one. folder: an absolute UTF-8 path, or null for none (nothing is kept); writable 0: what is
 * stored there is read but never changed. Without this call the engine finds its folder by the
 * application's rule; any other text is ignored. Called again later with the same folder and
 * writable 1, when the folder takes files after it took none (since the start, or after a save
 * failed): the engine saves there from then on, and at once what it holds unsaved. */
MORVI_EXPORT void morvi_native_folder(const char* folder, int32_t writable);

/* Engine queue, async: stores the engine callback (replacing any earlier one). Events produced
 * before it takes effect are dropped. */
MORVI_EXPORT void morvi_native_register(NativeCallback callback);
/* Caller's thread: stores the cue callback at once. */
MORVI_EXPORT void morvi_native_cue_register(NativeCallback callback);

/* Engine queue, async: start detection; choose_camera always asks for the camera first. */
MORVI_EXPORT void morvi_native_start(void);
MORVI_EXPORT void morvi_native_choose_camera(void);
/* Engine queue, async: larger analysis image, and whether the joint next to a fingertip may
 * stand in for it. */
MORVI_EXPORT void morvi_native_quality(int32_t detail, int32_t fallback);
/* Caller's thread: the chosen camera's name. */
MORVI_EXPORT char* morvi_native_camera_name(void);
/* Releases a string returned by the engine; null is accepted and ignored. */
MORVI_EXPORT void morvi_native_free_string(char* text);
/* Engine queue, async: pause (state 3). */
MORVI_EXPORT void morvi_native_pause(void);
/* Engine queue, sync: stop; returns after the closing state 0 was delivered. */
MORVI_EXPORT void morvi_native_stop(void);
/* Engine queue, async: pause for the given seconds (state 3), then resume. */
MORVI_EXPORT void morvi_native_snooze(double seconds);
/* Engine queue, async: the mouth radius in face widths, clamped to 0.15-0.5; a non-finite
 * radius is ignored. */
MORVI_EXPORT void morvi_native_sensitivity(double radius);
/* Engine queue, sync: the daily review statistics as JSON. */
MORVI_EXPORT char* morvi_native_review(void);
/* Engine queue, sync: the sound settings as JSON {"enabled","preset","volume"}. */
MORVI_EXPORT char* morvi_native_sound_settings(void);
/* Engine queue, async: store the sound settings, or play a preview sound. */
MORVI_EXPORT void morvi_native_sound(int32_t enabled, int32_t preset, double volume,
                                     int32_t preview);
/* Engine queue, sync: saves the review statistics. */
MORVI_EXPORT void morvi_native_flush(void);
/* Caller's thread: renews (wanted != 0) or ends the preview lease; the latest preview frame
 * as JSON, or "{}". */
MORVI_EXPORT char* morvi_native_preview(int32_t wanted);
/* Engine queue, sync: {"mode":"mouth"|"face","speed":0|1|2}. */
MORVI_EXPORT char* morvi_native_detection_settings(void);
/* Engine queue, sync: 0 mouth, 1 face; anything else is ignored before it is queued. */
MORVI_EXPORT void morvi_native_detection_mode(int32_t mode);
/* Engine queue, sync: speed 0 fast, 1 balanced, 2 patient; customDelay 0 (none) or 0.5-5 s.
 * Anything else is ignored before it is queued. */
MORVI_EXPORT void morvi_native_reaction_speed(int32_t speed, double customDelay);
/* Engine queue, sync: the engine camera log on or off. */
MORVI_EXPORT void morvi_native_logging(int32_t enabled);

/* UI thread (posted when called elsewhere): shows one cue. */
MORVI_EXPORT void morvi_native_cue_show(int32_t style, int32_t intensity, double blur,
                                        double fadeInMs, double holdMs, double fadeOutMs,
                                        double revision);
/* UI thread (posted when called elsewhere): ends the showing cue. */
MORVI_EXPORT void morvi_native_cue_cancel(void);
/* Caller's thread: 1 when backdrop filters are available, else 0. */
MORVI_EXPORT int32_t morvi_native_cue_available(void);

/* UI thread; from another thread the caller waits for the UI thread, so it must not be a thread
 * that the UI thread waits for. 1 when the application's windows may appear in screen
 * captures. */
MORVI_EXPORT int32_t morvi_capture_allowed(void);
MORVI_EXPORT void morvi_capture_set_allowed(int32_t allowed);
/* Caller's thread: 0 not determined, 1 allowed, 2 denied or restricted. */
MORVI_EXPORT int32_t morvi_camera_authorization(void);
/* Caller's thread: 1 while at least one camera is connected, else 0. */
MORVI_EXPORT int32_t morvi_camera_present(void);
/* Posted to the UI thread. */
MORVI_EXPORT void morvi_open_camera_settings(void);
MORVI_EXPORT void morvi_background_notice(void);

#ifdef __cplusplus
}
#endif

#endif /* MORVI_NATIVE_H */
