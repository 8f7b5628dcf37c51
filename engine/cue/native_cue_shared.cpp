#include <gtk/gtk.h>

#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "platform/glib_main_queue.h"

namespace morvi {
namespace {

// GTK's switch for animations doubles as the desktop's reduce-motion setting.
bool reduce_motion() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return false;
    }
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    return !animations;
}

}  // namespace

NativeCue& NativeCue::shared() {
    // Never destroyed: the panel outlives every caller, and GTK is gone by static destruction.
    static NativeCue* const cue = [] {
        static GlibMainQueue* const ui = new GlibMainQueue;
        static SystemClock* const clock = new SystemClock;
        static GtkCueSurface* const surface = new GtkCueSurface{*clock};
        static auto* const owner =
            new std::shared_ptr<NativeCue>{NativeCue::create(*ui, *clock, *surface, reduce_motion)};
        return owner->get();
    }();
    return *cue;
}

}  // namespace morvi
