#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "cue/cue_renderer.h"
#include "cue/cue_surface.h"
#include "platform/clock.h"

namespace morvi {

// The cue panel as an override-redirect RGBA window. The window is made by the first cue and
// kept; the frame clock redraws it while a cue is animated.
class GtkCueSurface final : public CueSurface {
  public:
    // Frames are drawn at `clock`'s time, the time the animations are timed against.
    explicit GtkCueSurface(const Clock& clock);
    ~GtkCueSurface() override;
    GtkCueSurface(const GtkCueSurface&) = delete;
    GtkCueSurface& operator=(const GtkCueSurface&) = delete;

    std::optional<CueScreen> screenUnderPointer() override;
    bool isVisible() const override;
    void show(const CueScreen& screen, const CueScene& scene) override;
    void animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) override;
    void hide() override;

  private:
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* frameClock, gpointer self);

    void makeWindow();
    void stopTicking();

    const Clock& clock_;
    GtkWidget* window_ = nullptr;
    guint tick_ = 0;
    std::optional<CueRenderer> renderer_;
    std::optional<KeyframeAnimation> level_;
    std::function<void()> ranToEnd_;
};

}  // namespace morvi
