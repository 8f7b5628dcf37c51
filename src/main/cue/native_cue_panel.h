#pragma once

#include <cstdint>
#include <string_view>

namespace morvi::cue {

// The engine's cue panel: the native renderer, which draws, animates and removes a cue by itself
// and reports its stages through the cue callback. On the UI thread.
class NativeCuePanel {
  public:
    virtual ~NativeCuePanel() = default;
    // The engine's own arguments: style code, intensity, blur in points, durations in ms.
    virtual void show(std::int32_t style, std::int32_t intensity, double blur, double fade_in_ms,
                      double hold_ms, double fade_out_ms, double revision) = 0;
    // Ends the cue that is showing, if any.
    virtual void cancel() = 0;
    // Whether the panel can blur and desaturate what lies behind it.
    virtual bool available() = 0;
    // Whether a compositing manager blends translucent windows with the screen beneath them.
    virtual bool screen_composited() = 0;
};

// Shows one cue on the panel with the style given by name and answers whether the panel is
// available; that answer does not say whether this cue was shown (the cue callback does).
bool cue_show(NativeCuePanel& panel, std::string_view style, std::uint8_t intensity,
              std::uint64_t fade_in_ms, std::uint64_t hold_ms, std::uint64_t fade_out_ms,
              std::uint64_t revision, double blur);

}  // namespace morvi::cue
