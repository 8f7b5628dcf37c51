#include "cue/gtk_cue_surface.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "cue/cue_backdrop.h"
#include "cue/cue_band.h"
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

// A backdrop made on a worker; the UI thread reads it only once the worker has finished.
struct BackdropWork {
    std::shared_ptr<ScreenPicture> taker;
    std::shared_ptr<CuePictureTake> take;  // given up when the cue no longer wants it
    CuePictureKey picture;
    CueImageKey layers;  // the scene drawn over the picture, at the window's size
    double scale;
    std::uint64_t ticket;
    CueImage filtered;  // given, or made from a new picture
    CueImage backdrop;
};

// A picture short of the area asked for would leave part of the screen sharp, or misplaced.
bool fills(const CueImage& picture, const CueScreen& area) {
    return picture && cairo_image_surface_get_width(picture.get()) == area.width &&
           cairo_image_surface_get_height(picture.get()) == area.height;
}

void makeBackdropOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto& work = *static_cast<BackdropWork*>(data);
    if (!work.filtered) {
        if (!work.take->begin()) {
            g_task_return_boolean(task, TRUE);
            return;
        }
        // Freed as soon as it is filtered: only the filtered copy is kept.
        const CueImage picture = work.taker->take(work.picture.area);
        work.take->taken();
        if (fills(picture, work.picture.area) && !work.take->givenUp()) {
            work.filtered = filter_cue_picture(picture.get(), work.picture.filter);
        }
    }
    if (work.filtered && !work.take->givenUp()) {
        work.backdrop =
            compose_cue_backdrop(work.filtered.get(), CueScene{work.layers.recipe}, work.scale);
    }
    g_task_return_boolean(task, TRUE);
}

double monitor_scale(GdkDisplay* display, const CueScreen& screen) {
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, screen.x + screen.width / 2,
                                                           screen.y + screen.height / 2);
    return monitor != nullptr ? std::max(gdk_monitor_get_scale_factor(monitor), 1) : 1;
}

}  // namespace

GtkCueSurface::GtkCueSurface(const Clock& clock, CueScreenPictures pictures)
    : clock_{clock}, pictures_{std::move(pictures)} {}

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
    // Only an X server places a window over everything, keeps it above and lets clicks through
    // an empty input shape; elsewhere (a Wayland session without XWayland) the panel would be an
    // ordinary window that takes focus and cannot be positioned.
    if (!GDK_IS_X11_DISPLAY(display)) {
        if (!reportedNoX11_) {
            reportedNoX11_ = true;
            log_warning("native cue unavailable: the display is not an X server (no X display)");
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
    startsFromRest_ = !wasVisible || currentLevel() == 0;
    stopTicking();
    level_.reset();
    fadeDelay_ = 0;
    ranToEnd_ = nullptr;
    scene_ = scene;
    screen_ = screen;
    width_ = screen.width;
    height_ = screen.height;
    scale_ = monitor_scale(gtk_widget_get_display(window_), screen);
    // Asked for before the window is mapped, so that the picture is of the screen alone.
    choosePicture(wasVisible);
    chooseWay();
    gtk_window_move(GTK_WINDOW(window_), screen.x, screen.y);
    gtk_window_resize(GTK_WINDOW(window_), screen.width, screen.height);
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
        dropPicture();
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

void GtkCueSurface::choosePicture(bool wasVisible) {
    const CueSession session{translucent(gtk_widget_get_screen(window_)),
                             pictures_.serverHoldsPixels, pictures_.taker != nullptr};
    const std::optional<CuePictureFilter> filter = cue_picture_filter(scene_->recipe(), scale_);
    if (cue_way(scene_->recipe().style, session) != CueWay::pictureBeneathLayers || !filter) {
        dropPicture();
        return;
    }
    const auto device = [this](int units) { return static_cast<int>(units * scale_); };
    const CuePictureKey wanted{
        {device(screen_.x), device(screen_.y), device(width_), device(height_)}, *filter};
    switch (cue_picture_source(wasVisible, picture_, wanted)) {
        case CuePictureSource::take:
            dropPicture();
            pictureState_ = PictureState::taking;
            picture_ = wanted;
            take_ = std::make_shared<CuePictureTake>();
            makeBackdrop(nullptr);
            return;
        case CuePictureSource::keepEarlier:
            // The earlier backdrop shows until the one with this cue's layers arrives; a picture
            // still on its way is taken as this cue's when it comes.
            if (pictureState_ == PictureState::ready && backdropLayers_ != layersKey()) {
                makeBackdrop(filtered_);
            }
            return;
        case CuePictureSource::none:
            dropPicture();
            return;
    }
}

void GtkCueSurface::makeBackdrop(CueImage filtered) {
    // Only the newest backdrop counts.
    ++pictureTicket_;
    GTask* task = g_task_new(nullptr, alive_, onBackdropMade, this);
    g_task_set_task_data(task,
                         new BackdropWork{pictures_.taker, take_, *picture_, layersKey(), scale_,
                                          pictureTicket_, std::move(filtered), nullptr},
                         [](gpointer data) { delete static_cast<BackdropWork*>(data); });
    g_task_run_in_thread(task, makeBackdropOnWorker);
    g_object_unref(task);
}

void GtkCueSurface::onBackdropMade(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(result);
    GError* error = nullptr;
    // Fails only when the surface has gone, and `data` with it.
    if (!g_task_propagate_boolean(task, &error)) {
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<GtkCueSurface*>(data);
    auto& work = *static_cast<BackdropWork*>(g_task_get_task_data(task));
    if (work.ticket != self->pictureTicket_ || !self->scene_) {
        return;  // for a cue that has ended or been replaced
    }
    if (!work.backdrop) {
        // No picture could be taken or filtered in time: the layers stand alone.
        self->dropPicture(PictureState::givenUp);
        self->startFadeWhenDue();
        return;
    }
    self->filtered_ = std::move(work.filtered);
    if (!(work.layers == self->layersKey())) {
        // Taken for the cue this one replaced: lay this cue's layers over it.
        self->makeBackdrop(self->filtered_);
        return;
    }
    // A first picture that comes once the cue has begun to fade in is faded in over its layers.
    if (self->pictureState_ == PictureState::taking && !self->heldSince_ && self->level_) {
        self->lateSince_ = self->clock_.monotonicSeconds();
        self->pictureShare_ = 0;
    }
    self->pictureState_ = PictureState::ready;
    self->backdrop_ = std::move(work.backdrop);
    self->backdropLayers_ = work.layers;
    self->makeRenderer();
    self->startFadeWhenDue();
    gtk_widget_queue_draw(self->window_);
}

void GtkCueSurface::dropPicture(PictureState state) {
    ++pictureTicket_;
    if (take_) {
        take_->giveUp();
        take_.reset();
    }
    pictureState_ = state;
    picture_.reset();
    filtered_.reset();
    backdrop_.reset();
    backdropLayers_.reset();
    lateSince_.reset();
    pictureShare_ = 1;
}

CuePictureStage GtkCueSurface::pictureStage() const {
    switch (pictureState_) {
        case PictureState::taking:
            return take_->stage();
        case PictureState::ready:
            return CuePictureStage::ready;
        case PictureState::none:
        case PictureState::givenUp:
            break;
    }
    return CuePictureStage::none;
}

void GtkCueSurface::startFadeWhenDue() {
    if (!heldSince_) {
        return;
    }
    const double now = clock_.monotonicSeconds();
    const CuePictureStage stage = pictureStage();
    switch (cue_fade_start(stage, now - *heldSince_, pictures_.wait)) {
        case CueFadeStart::wait:
            return;
        case CueFadeStart::withLayersGivingUp:
            // A worker that has just begun to take it is waited for, as the screen must not
            // change under it.
            if (stage == CuePictureStage::waiting && !take_->giveUpUnlessBegun()) {
                return;
            }
            dropPicture(PictureState::givenUp);
            makeRenderer();
            break;
        case CueFadeStart::withPicture:
        case CueFadeStart::withLayers:
            break;
    }
    fadeDelay_ = now - *heldSince_;
    heldSince_.reset();
}

void GtkCueSurface::makeRenderer() {
    CueImage layers = wanted_ ? images_.find(*wanted_) : nullptr;
    renderer_.emplace(*scene_, std::move(layers),
                      pictureState_ == PictureState::ready ? backdrop_ : nullptr);
}

CueImageKey GtkCueSurface::layersKey() const {
    return CueImageKey{scene_->recipe(), std::max(width_, 1), std::max(height_, 1)};
}

void GtkCueSurface::animate(const KeyframeAnimation& level, std::function<void()> ranToEnd) {
    level_ = level;
    ranToEnd_ = std::move(ranToEnd);
    // A cue rising from nothing waits for its picture; one taking over from a cue on screen
    // starts where that one is (and keeps its wait, if it was still waiting).
    if (pictureState_ != PictureState::taking || !startsFromRest_) {
        heldSince_.reset();
    } else if (!heldSince_) {
        heldSince_ = clock_.monotonicSeconds();
    }
    startFadeWhenDue();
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
    dropPicture();
    scene_.reset();
    wanted_.reset();
    renderer_.reset();
    level_.reset();
    heldSince_.reset();
    fadeDelay_ = 0;
    ranToEnd_ = nullptr;
}

double GtkCueSurface::level() const {
    return isVisible() ? currentLevel() : 0.0;
}

void GtkCueSurface::makeWindow() {
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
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
    if (!level_ || heldSince_) {
        return 0.0;
    }
    return level_->value(clock_.monotonicSeconds() - fadeDelay_);
}

void GtkCueSurface::showLevel() {
    if (band_) {
        const int intensity = scene_ ? scene_->recipe().intensity : 1;
        const int width = cue_band_width(intensity, currentLevel(), std::min(width_, height_));
        if (width != *band_) {
            shapeBand(width);
        }
    } else if (fadeByWindow_) {
        gdk_window_set_opacity(gtk_widget_get_window(window_), currentLevel());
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
        self->renderer_->draw(cr, self->fadeByWindow_ ? 1.0 : self->currentLevel(),
                              self->pictureShare_);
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
    self->dropPicture();
    self->chooseWay();
    gtk_window_move(GTK_WINDOW(self->window_), screen.x, screen.y);
    gtk_window_resize(GTK_WINDOW(self->window_), screen.width, screen.height);
    self->showLevel();
    gtk_widget_queue_draw(self->window_);
}

gboolean GtkCueSurface::onTick(GtkWidget* widget, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<GtkCueSurface*>(data);
    // A window manager never restacks an override-redirect window: a window raised during the
    // cue would cover it. Raising it on every frame brings it back to the top before the
    // compositor shows the next frame (a raise of the topmost window changes nothing).
    gdk_window_raise(gtk_widget_get_window(widget));
    self->startFadeWhenDue();
    self->showLevel();
    if (self->lateSince_) {
        // Drawn again at every frame until the late picture has faded in.
        self->pictureShare_ = cue_late_picture_share(
            self->clock_.monotonicSeconds() - *self->lateSince_, self->pictureShare_);
        gtk_widget_queue_draw(widget);
        if (self->pictureShare_ >= 1) {
            self->lateSince_.reset();
        }
    }
    if (!self->level_ || self->heldSince_ ||
        self->clock_.monotonicSeconds() - self->fadeDelay_ < self->level_->endTime()) {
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
