#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "commands/command_clock.h"
#include "commands/engine_calls.h"
#include "fw/command.h"
#include "fw/host.h"
#include "state/native_state.h"

namespace morvi::commands {

// Stores the style of the next approach cue as given and its intensity within 1 to 3.
void set_hint(NativeState& native, const std::string& style, std::uint8_t intensity);

// The detection actions shared by the page and the tray, and the page's engine commands. On the
// UI thread; NativeState must be registered before the first call.
class NativeCommands {
  public:
    // stop_detection ends detection the way the native bridge does.
    NativeCommands(fw::Host& host, EngineCalls& engine, CommandClock clock,
                   std::function<void()> stop_detection);

    // Runs one of the nine actions; false, with nothing done, for any other id and for pause,
    // resume and snooze while detection is off.
    bool handle_menu(const std::string& action);

    fw::CommandResult native_start(const std::string& style, std::uint8_t intensity);
    fw::CommandResult native_control(const std::string& action);
    fw::CommandResult native_info();
    fw::CommandResult native_snapshot();
    fw::CommandResult native_sound(bool enabled, std::int32_t preset, double volume, bool preview);
    fw::CommandResult native_preview(bool enabled, const std::string& window);
    fw::CommandResult native_detection_mode(const std::string& mode);
    fw::CommandResult native_reaction_speed(std::int32_t speed, double custom_delay);

  private:
    NativeState& native() const { return host_.state<NativeState>(); }
    bool window_shows(const std::string& window);

    fw::Host& host_;
    EngineCalls& engine_;
    CommandClock clock_;
    std::function<void()> stop_detection_;
};

}  // namespace morvi::commands
