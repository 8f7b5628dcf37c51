#include "cue/gtk_cue_surface.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "cue/cue_band.h"
#include "cue/cue_panel_window.h"
#include "cue/cue_timeline.h"
#include "files/log.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <gdk/gdkx.h>

namespace morvi {
namespace {

bool contains(const GdkRectangle& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

GdkMonitor* monitor_under_pointer(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) {
        int x = 0;
        int y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            GdkRectangle area;
            gdk_monitor_get_geometry(monitor, &area);
            if (contains(area, x, y)) {
                return monitor;
            }
        }
    }
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) {
        return primary;
    }
    return gdk_display_get_monitor(display, 0);
}

// Whether windows on the screen can be translucent: a compositing manager blends them, and the
// server has the visual for them.
bool translucent(GdkScreen* screen) {
    return gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen) != nullptr;
}

// Runs on a worker thread: the task's data is the key, its result the image.
void drawImage(GTask* task, gpointer, gpointer key, GCancellable*) {
    g_task_return_pointer(task, new CueImage(render_cue_image(*static_cast<CueImageKey*>(key))),
                          [](gpointer image) { delete static_cast<CueImage*>(image); });
}

double monitor_scale(GdkDisplay* display, const CueScreen& screen) {
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, screen.x + screen.width / 2,
                                                           screen.y + screen.height / 2);
    return monitor != nullptr ? std::max(gdk_monitor_get_scale_factor(monitor), 1) : 1;
}

}  // namespace

GtkCueSurface::GtkCueSurface(const Clock& clock, CueScreenPictures pictures)
    : clock_{clock},
      pictures_{std::move(pictures)},
      picture_{clock, pictures_.taker, pictures_.wait, [this] {
                   if (scene_) {
                       makeRenderer();
                       gtk_widget_queue_draw(window_);
                   }
               }} {}

GtkCueSurface::~GtkCueSurface() {
    g_cancellable_cancel(alive_);
    g_object_unref(alive_);
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
        stopTicking();
        gtk_widget_destroy(window_);
    }
}

std::optional<CueScreen> GtkCueSurface::screenUnderPointer() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return std::nullopt;
    }
    // Only an X server, or a Wayland compositor's overlay layer, keeps a window above everything
    // and lets clicks through it; elsewhere (a Wayland session without XWayland or layer-shell)
    // the panel would be an ordinary window that takes focus and cannot be positioned.
    if (!cue_panel_possible(display)) {
        if (!reportedNoX11_) {
            reportedNoX11_ = true;
            log_warning(
                "native cue unavailable: the display is neither an X server nor a Wayland "
                "compositor with layer-shell");
        }
        return std::nullopt;
    }
    GdkMonitor* monitor = monitor_under_pointer(display);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return CueScreen{area.x, area.y, area.width, area.height};
}

bool GtkCueSurface::isVisible() const {
    return window_ != nullptr && gtk_widget_get_visible(window_);
}

void GtkCueSurface::show(const CueScreen& screen, const CueScene& scene) {
    if (window_ == nullptr) {
        makeWindow();
    }
    const bool wasVisible = gtk_widget_get_visible(window_);
    const bool fromRest = !wasVisible || shown_ == 0;
    stopTicking();
    level_.reset();
    ranToEnd_ = nullptr;
    scene_ = scene;
    screen_ = screen;
    width_ = screen.width;
    height_ = screen.height;
    scale_ = monitor_scale(gtk_widget_get_display(window_), screen);
    // Asked for before the window is mapped, so that the picture is of the screen alone.
    choosePicture(wasVisible, fromRest);
    chooseWay();
    place_cue_panel(window_, screen);
    if (!gtk_widget_get_visible(window_)) {
        // Mapped at rest; a window already showing keeps its level for the next cue to start
        // from.
        showLevel();
        gtk_widget_show(window_);
    }
    gtk_widget_queue_draw(window_);
}

void GtkCueSurface::chooseWay() {
    // Without a compositing manager the window's translucent pixels would be shown as they
    // are, darkening the screen instead of tinting it.
    if (!translucent(gtk_widget_get_screen(window_))) {
        picture_.drop();
        wanted_.reset();
        renderer_.reset();
        if (fadeByWindow_) {
            gdk_window_set_opacity(gtk_widget_get_window(window_), 1.0);
        }
        // Shaped afresh for the window's size: a band already showing keeps its width until the
        // level moves it.
        shapeBand(gtk_widget_get_visible(window_) ? band_.value_or(0) : 0);
    } else {
        removeBand();
        wanted_ = cue_image_key(*scene_, width_, height_);
        if (wanted_) {
            imageFor(*wanted_);
        }
        makeRenderer();
    }
}

void GtkCueSurface::choosePicture(bool wasVisible, bool fromRest) {
    const CueSession session{translucent(gtk_widget_get_screen(window_)),
                             pictures_.serverHoldsPixels, pictures_.taker != nullptr};
    const std::optional<CuePictureFilter> filter = cue_picture_filter(scene_->recipe(), scale_);
    std::optional<CuePictureKey> wanted;
    if (cue_way(scene_->recipe().style, session) == CueWay::pictureBeneathLayers && filter) {
        const auto device = [this](int units) { return static_cast<int>(units * scale_); };
        wanted = CuePictureKey{
            {device(screen_.x), device(screen_.y), device(width_), device(height_)}, *filter};
    }
    picture_.ask(wanted, layersKey(), images_.find(layersKey()), scale_, wasVisible, fromRest);
}

void GtkCueSurface::makeRenderer() {
    CueImage layers = wanted_ ? images_.find(*wanted_) : nullptr;
    renderer_.emplace(*scene_, std::move(layers), picture_.backdrop());
}

CueImageKey GtkCueSurface::layersKey() const {
    return CueImageKey{scene_->recipe(), std::max(width_, 1), std::max(height_, 1)};
}

void GtkCueSurface::animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) {
    level_ = level;
    ranToEnd_ = std::move(ranToEnd);
    picture_.begin();
    showLevel();
    if (tick_ == 0) {
        tick_ = gtk_widget_add_tick_callback(window_, onTick, this, nullptr);
    }
}

void GtkCueSurface::hide() {
    if (window_ == nullptr) {
        return;
    }
    stopTicking();
    gtk_widget_hide(window_);
    shown_ = 0;
    picture_.drop();
    scene_.reset();
    wanted_.reset();
    renderer_.reset();
    level_.reset();
    ranToEnd_ = nullptr;
}

double GtkCueSurface::level() const {
    return isVisible() ? shown_ : 0.0;
}

double GtkCueSurface::delay() const {
    if (!level_) {
        return 0.0;
    }
    // A fade-out still coming down by frames far apart (cue_frame_level), for a second at most.
    constexpr double kLongestFall = 1.0;
    const double past = clock_.monotonicSeconds() - picture_.fadeDelay() - level_->endTime();
    const double falling = shown_ > 0 && past > 0 ? std::min(past, kLongestFall) : 0.0;
    return picture_.hold() + falling;
}

void GtkCueSurface::makeWindow() {
    window_ = new_cue_panel_window();
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_widget_set_visual(window_, gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)));
    gtk_widget_set_app_paintable(window_, TRUE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    g_signal_connect(window_, "draw", G_CALLBACK(onDraw), this);
    GdkScreen* screen = gtk_widget_get_screen(window_);
    g_signal_connect(screen, "composited-changed", G_CALLBACK(onCompositedChanged), this);
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(onMonitorsChanged), this);
    g_signal_connect(screen, "size-changed", G_CALLBACK(onMonitorsChanged), this);
    // An empty input shape hands every click to whatever lies beneath.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(window_, nothing);
    cairo_region_destroy(nothing);
    gtk_widget_realize(window_);
    // Compositing managers of a real X server fade a window by its opacity property; Wayland
    // compositors may ignore it for Xwayland's windows, and there each frame is painted.
    fadeByWindow_ =
        GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_)) && pictures_.serverHoldsPixels;
}

void GtkCueSurface::stopTicking() {
    if (tick_ != 0) {
        gtk_widget_remove_tick_callback(window_, tick_);
        tick_ = 0;
    }
}

CueImage GtkCueSurface::imageFor(const CueImageKey& key) {
    if (CueImage image = images_.find(key)) {
        return image;
    }
    if (std::find(drawing_.begin(), drawing_.end(), key) == drawing_.end()) {
        // Drawing a full-screen gradient takes tens of milliseconds: too long for this thread.
        drawing_.push_back(key);
        GTask* task = g_task_new(nullptr, alive_, onImageDrawn, this);
        g_task_set_task_data(task, new CueImageKey(key),
                             [](gpointer data) { delete static_cast<CueImageKey*>(data); });
        g_task_run_in_thread(task, drawImage);
        g_object_unref(task);
    }
    return nullptr;
}

void GtkCueSurface::onImageDrawn(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(result);
    GError* error = nullptr;
    // Fails only when the surface has gone, and `data` with it.
    const std::unique_ptr<CueImage> image{
        static_cast<CueImage*>(g_task_propagate_pointer(task, &error))};
    if (error != nullptr) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<GtkCueSurface*>(data);
    const CueImageKey& key = *static_cast<CueImageKey*>(g_task_get_task_data(task));
    std::erase(self->drawing_, key);
    if (!*image) {
        return;  // cairo could not draw it: the layer stays empty
    }
    self->images_.keep(key, *image);
    if (self->wanted_ == key && self->scene_) {
        self->makeRenderer();
        gtk_widget_queue_draw(self->window_);
    }
}

double GtkCueSurface::currentLevel() const {
    if (!level_ || picture_.holding()) {
        return 0.0;
    }
    return level_->value(clock_.monotonicSeconds() - picture_.fadeDelay());
}

void GtkCueSurface::showLevel() {
    shown_ = cue_frame_level(currentLevel(), shown_);
    if (band_) {
        const int intensity = scene_ ? scene_->recipe().intensity : 1;
        const int width = cue_band_width(intensity, shown_, std::min(width_, height_));
        if (width != *band_) {
            shapeBand(width);
        }
    } else if (fadeByWindow_) {
        gdk_window_set_opacity(gtk_widget_get_window(window_), shown_);
    } else {
        gtk_widget_queue_draw(window_);
    }
}

void GtkCueSurface::shapeBand(int width) {
    band_ = width;
    cairo_region_t* band = cue_band_region(width_, height_, width);
    gtk_widget_shape_combine_region(window_, band);
    cairo_region_destroy(band);
    gtk_widget_queue_draw(window_);
}

void GtkCueSurface::removeBand() {
    if (band_) {
        band_.reset();
        gtk_widget_shape_combine_region(window_, nullptr);
    }
}

gboolean GtkCueSurface::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    const auto* self = static_cast<GtkCueSurface*>(data);
    if (self->band_ && self->scene_) {
        // Opaque: the window's shape, not its pixels, keeps the middle of the screen clear.
        const CueColor color = cue_band_color(self->scene_->recipe().style);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, color.red, color.green, color.blue);
        cairo_paint(cr);
    } else if (self->renderer_) {
        self->renderer_->draw(cr, self->fadeByWindow_ ? 1.0 : self->shown_, self->picture_.share());
    }
    return TRUE;
}

void GtkCueSurface::onCompositedChanged(GdkScreen*, gpointer data) {
    // A cue on screen changes its way at once: a translucent window left on a screen that lost
    // its compositing manager would darken all of it.
    auto* self = static_cast<GtkCueSurface*>(data);
    if (self->scene_ && gtk_widget_get_visible(self->window_)) {
        self->chooseWay();
        self->showLevel();
        gtk_widget_queue_draw(self->window_);
    }
}

void GtkCueSurface::onMonitorsChanged(GdkScreen*, gpointer data) {
    auto* self = static_cast<GtkCueSurface*>(data);
    if (!self->scene_ || !gtk_widget_get_visible(self->window_)) {
        return;
    }
    // The monitor the cue is on keeps its origin as its size changes; gone, the nearest one
    // takes the cue.
    GdkDisplay* display = gtk_widget_get_display(self->window_);
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_point(display, self->screen_.x, self->screen_.y);
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const CueScreen screen{area.x, area.y, area.width, area.height};
    const double scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
    if (screen == self->screen_ && scale == self->scale_) {
        return;
    }
    self->screen_ = screen;
    self->width_ = screen.width;
    self->height_ = screen.height;
    self->scale_ = scale;
    // The picture no longer fits, and the panel would be in a new one.
    self->picture_.drop();
    self->chooseWay();
    place_cue_panel(self->window_, screen);
    self->showLevel();
    gtk_widget_queue_draw(self->window_);
}

gboolean GtkCueSurface::onTick(GtkWidget* widget, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<GtkCueSurface*>(data);
    // A window manager never restacks an override-redirect window: a window raised during the
    // cue would cover it. Raising it on every frame brings it back to the top before the
    // compositor shows the next frame (a raise of the topmost window changes nothing).
    gdk_window_raise(gtk_widget_get_window(widget));
    const bool pictureMoved = self->picture_.frame();
    self->showLevel();
    if (pictureMoved) {
        gtk_widget_queue_draw(widget);
    }
    // Run out once the frames have come down to where the timeline ends.
    if (!self->level_ || self->picture_.holding() ||
        self->clock_.monotonicSeconds() - self->picture_.fadeDelay() < self->level_->endTime() ||
        self->shown_ > self->currentLevel()) {
        return G_SOURCE_CONTINUE;
    }
    // This callback goes away by its return value; `ranToEnd` may hide the window or start
    // another cue, which installs a callback of its own.
    self->tick_ = 0;
    const std::function<void()> ranToEnd = std::exchange(self->ranToEnd_, nullptr);
    if (ranToEnd) {
        ranToEnd();
    }
    return G_SOURCE_REMOVE;
}

}  // namespace morvi
