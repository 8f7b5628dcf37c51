#include "core/process_services.h"
#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "cue/x11_screen_picture.h"
#include "desktop/process_capture.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <gdk/gdkx.h>

namespace morvi {
namespace {

// The one place where the panel is given its way to take pictures of the screen: with none (no X
// display, or Xwayland), the styles that filter the screen show their shades and veils alone.
CueScreenPictures screen_pictures() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return {};
    }
    Display* x_display = GDK_DISPLAY_XDISPLAY(display);
    return {make_x11_screen_picture(x_display), x_server_holds_window_pixels(x_display), {}};
}

}  // namespace

NativeCue& NativeCue::shared() {
    // Never destroyed: the panel outlives every caller, and GTK is gone by static destruction.
    static NativeCue* const cue = [] {
        EngineServices& services = process_services();
        static GtkCueSurface* const surface = new GtkCueSurface{services.clock, screen_pictures()};
        static auto* const owner = new std::shared_ptr<NativeCue>{
            NativeCue::create(services.uiQueue, services.clock, *surface,
                              [] { return process_capture_services().workspace.reduceMotion(); })};
        return owner->get();
    }();
    return *cue;
}

}  // namespace morvi
