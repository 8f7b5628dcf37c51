#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvi::commands {

// The engine functions the page commands and the tray actions call: the engine's flat interface
// in the application, a recording fake in tests. A JSON text is absent when the engine returned
// none; otherwise it is taken over as valid UTF-8.
class EngineCalls {
  public:
    virtual ~EngineCalls() = default;

    // Detection.
    virtual void start() = 0;  // resumes without a new camera choice
    virtual void choose_camera() = 0;
    virtual void pause() = 0;
    virtual void snooze(double seconds) = 0;
    virtual void sensitivity(double radius) = 0;
    virtual void quality(bool detail, bool fallback) = 0;
    virtual std::string camera_name() = 0;  // empty when the engine names none

    // Settings; all but sound wait for the engine queue.
    virtual void sound(bool enabled, std::int32_t preset, double volume, bool preview) = 0;
    virtual void detection_mode(std::int32_t mode) = 0;
    virtual void reaction_speed(std::int32_t speed, double custom_delay) = 0;
    virtual void logging(bool enabled) = 0;  // the engine's camera log

    // JSON texts; all but preview wait for the engine queue.
    virtual std::optional<std::string> preview(bool wanted) = 0;
    virtual std::optional<std::string> review() = 0;
    virtual std::optional<std::string> detection_settings() = 0;
    virtual std::optional<std::string> sound_settings() = 0;

    // Camera access and screen captures. The capture calls wait for the UI thread when made
    // elsewhere, so they must not run on it while it waits for them.
    virtual std::int32_t camera_authorization() = 0;  // 0 undecided, 1 allowed, 2 denied
    virtual bool camera_present() = 0;                // at least one camera connected
    virtual void open_camera_settings() = 0;
    virtual bool capture_allowed() = 0;
    virtual void capture_set_allowed(bool allowed) = 0;
};

}  // namespace morvi::commands
