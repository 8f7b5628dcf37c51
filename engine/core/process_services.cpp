#include "core/process_services.h"

#include "platform/glib_main_queue.h"
#include "platform/json_file_preferences.h"
#include "platform/thread_queue.h"

namespace morvi {

namespace {

struct ProcessServices {
    SystemClock clock;
    ThreadQueue engineQueue;
    GlibMainQueue uiQueue;
    ThreadQueue previewQueue;
    JsonFilePreferences preferences;
    EngineServices services{clock, engineQueue, uiQueue, previewQueue, preferences};
};

}  // namespace

EngineServices& process_services() {
    // Never destroyed: engine work may still be running while the process exits.
    static ProcessServices* const services = new ProcessServices();
    return services->services;
}

}  // namespace morvi
