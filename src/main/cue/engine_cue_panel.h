#pragma once

#include <string>

#include "cue/native_cue_panel.h"

namespace morvi::cue {

// The engine's cue panel through its C functions. When the desktop cannot show the panel, the
// panel reports the cue as unavailable; the reason (neither an X display nor layer-shell) goes to
// the application's log, once for each time it changes.
class EngineCuePanel final : public NativeCuePanel {
  public:
    void show(std::int32_t style, std::int32_t intensity, double blur, double fade_in_ms,
              double hold_ms, double fade_out_ms, double revision) override;
    void cancel() override;
    bool available() override;
    bool screen_composited() override;

  private:
    std::string reported_reason_;
};

}  // namespace morvi::cue
