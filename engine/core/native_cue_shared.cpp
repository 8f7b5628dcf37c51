#include "core/process_services.h"
#include "cue/gtk_cue_surface.h"
#include "cue/native_cue.h"
#include "desktop/process_capture.h"

namespace morvi {

NativeCue& NativeCue::shared() {
    // Never destroyed: the panel outlives every caller, and GTK is gone by static destruction.
    static NativeCue* const cue = [] {
        EngineServices& services = process_services();
        static GtkCueSurface* const surface = new GtkCueSurface{services.clock};
        static auto* const owner = new std::shared_ptr<NativeCue>{
            NativeCue::create(services.uiQueue, services.clock, *surface,
                              [] { return process_capture_services().workspace.reduceMotion(); })};
        return owner->get();
    }();
    return *cue;
}

}  // namespace morvi
