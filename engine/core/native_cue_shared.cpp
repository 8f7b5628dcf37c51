#include "core/process_services.h"
#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "desktop/process_capture.h"

namespace morvi {
namespace {

// The one place where the panel is given its way to take pictures of the screen: with none, the
// styles that filter the screen show their shades and veils alone.
// TODO(integration): return {make_x11_screen_picture(...), x_server_holds_window_pixels(display)}
// on an X display.
CueScreenPictures screen_pictures() {
    return {};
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
