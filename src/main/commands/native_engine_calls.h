/*
 * Declares the EngineCalls implementation the application uses: one override per engine function,
 * each calling the matching flat engine function, with no state of its own.
 */
#pragma once

#include "commands/engine_calls.h"

namespace morvi::commands {

// The engine's flat interface itself.
class NativeEngineCalls final : public EngineCalls {
  public:
    void start() override;
    void choose_camera() override;
    void pause() override;
    void snooze(double seconds) override;
    void sensitivity(double radius) override;
    void quality(bool detail, bool fallback) override;
    // Answers an owned copy; the engine's own text is freed before it returns.
    std::string camera_name() override;
    void sound(bool enabled, std::int32_t preset, double volume, bool preview) override;
    void detection_mode(std::int32_t mode) override;
    void reaction_speed(std::int32_t speed, double custom_delay) override;
    void logging(bool enabled) override;
    // Absent when the engine hands back a null text.
    std::optional<std::string> preview(bool wanted) override;
    std::optional<std::string> review() override;
    std::optional<std::string> detection_settings() override;
    std::optional<std::string> sound_settings() override;
    std::int32_t camera_authorization() override;
    bool camera_present() override;
    void open_camera_settings() override;
    bool capture_allowed() override;
    void capture_set_allowed(bool allowed) override;
};

}  // namespace morvi::commands
