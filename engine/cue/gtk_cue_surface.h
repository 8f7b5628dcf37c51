#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

#include "cue/cue_image.h"
#include "cue/cue_picture.h"
#include "cue/cue_picture_wait.h"
#include "cue/cue_renderer.h"
#include "cue/cue_surface.h"
#include "cue/cue_way.h"
#include "cue/screen_picture.h"
#include "scheduling/clock.h"

namespace morvi {

// How the panel takes pictures of the screen, fixed for the display it runs on.
struct CueScreenPictures {
    std::shared_ptr<ScreenPicture> taker;  // null: no pictures are taken
    // The X server's root holds what the screen shows; not so on Xwayland, where it holds
    // nothing of the Wayland windows. Only such a server's compositing managers are trusted to
    // fade the window by its opacity property: Wayland compositors running Xwayland may ignore it.
    bool serverHoldsPixels = false;
    // How long a cue waits for its picture before it starts without it.
    CuePictureWait wait;
};

// The cue panel as an override-redirect RGBA window on an X server, raised again at every frame
// so that it stays above windows raised during a cue, or as a surface of a Wayland compositor's
// overlay layer (cue/cue_panel_window.h). The window is made by the first cue and kept; the frame
// clock drives its level while a cue is animated. On a real X server the compositing manager
// fades the window (its opacity property), so a frame repaints nothing; elsewhere (Xwayland, whose
// Wayland compositor may ignore that property, and the overlay layer) each frame repaints the
// layers at the level. Gradient images are drawn on a worker thread and kept for the next cue;
// until a new one arrives its layer stays empty.
//
// A screen without a compositing manager cannot blend a window with what lies beneath it: there
// each cue is an opaque band of its style's colour along the monitor's edges, the window shaped
// to the band, which widens and narrows in steps as the level moves. Each cue looks at the
// screen afresh, and a cue on screen changes its way when a compositing manager starts or stops.
//
// A style that blurs or drains the colour of the screen, where a compositing manager blends the
// window and the X server holds the screen's pixels, has a still picture of the monitor taken on
// a worker, filtered there and laid beneath its layers, opaque (CuePicture follows it from its ask
// to its end). The window is mapped at level 0 and stays there until the picture is ready, so
// that the picture never holds the window and the filtered screen rises with the level. A picture
// that is late lets the cue start with its layers alone and is faded in over them when it comes;
// one whose cue has ended or been replaced is dropped, and a cue that goes stops the work for it
// where it can. The picture is held in memory only, while its cue shows.
//
// A cue follows a change of its monitor's size: the window, the band and the images are made
// anew for the new size (going without the picture, which no longer fits).
class GtkCueSurface final : public CueSurface {
  public:
    // Frames are drawn at `clock`'s time, the time the animations are timed against.
    explicit GtkCueSurface(const Clock& clock, CueScreenPictures pictures = {});
    ~GtkCueSurface() override;
    GtkCueSurface(const GtkCueSurface&) = delete;
    GtkCueSurface& operator=(const GtkCueSurface&) = delete;

    std::optional<CueScreen> screenUnderPointer() override;
    bool isVisible() const override;
    void show(const CueScreen& screen, const CueScene& scene) override;
    void animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) override;
    void hide() override;
    double level() const override;
    double delay() const override;

  private:
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* frameClock, gpointer self);
    static void onImageDrawn(GObject* source, GAsyncResult* result, gpointer self);
    static void onCompositedChanged(GdkScreen* screen, gpointer self);
    static void onMonitorsChanged(GdkScreen* screen, gpointer self);

    void makeWindow();
    // The band or the translucent layers for the shown scene, as the screen allows now.
    void chooseWay();
    // Whether the cue to show gets a picture of the screen; `wasVisible`: the panel is mapped;
    // `fromRest`: the cue rises from level 0.
    void choosePicture(bool wasVisible, bool fromRest);
    void makeRenderer();
    // The shown scene's layers at the window's size, as a backdrop carries them.
    CueImageKey layersKey() const;
    void stopTicking();
    // The scene's image from the cache, or null while a worker draws it.
    CueImage imageFor(const CueImageKey& key);
    void showLevel();
    double currentLevel() const;
    // Shapes the window to a band of that width along its edges, for the window's present size.
    void shapeBand(int width);
    // Takes the band's shape away, so that the whole window shows.
    void removeBand();

    const Clock& clock_;
    CueScreenPictures pictures_;
    GtkWidget* window_ = nullptr;
    bool fadeByWindow_ = false;
    bool reportedNoX11_ = false;
    guint tick_ = 0;
    std::optional<CueScene> scene_;
    // While the shown cue is a band, the width the window is shaped to; none while it is drawn
    // in layers, and the whole window shows.
    std::optional<int> band_;
    CueScreen screen_{};  // the monitor the cue covers
    int width_ = 0;       // the window's size
    int height_ = 0;
    double scale_ = 1;                   // the monitor's device pixels per screen unit
    std::optional<CueImageKey> wanted_;  // the shown scene's image
    std::optional<CueRenderer> renderer_;
    std::optional<KeyframeAnimation> level_;
    double shown_ = 0;  // the level the last frame showed (cue_frame_level)
    std::function<void()> ranToEnd_;
    CueImageCache images_{2};
    std::vector<CueImageKey> drawing_;  // images the worker is drawing
    // The shown cue's picture of the screen, and the cue's wait for it.
    CuePicture picture_;
    // Cancelled when the surface goes, so that an image finished later finds nothing to touch.
    GCancellable* alive_ = g_cancellable_new();
};

}  // namespace morvi
