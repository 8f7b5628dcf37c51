#pragma once

#include "core/engine_services.h"

namespace morvi {

// The real services of this process: the system clock, the engine and preview queues on threads
// of their own, the UI thread as GLib's default main context, and the preferences file under
// the application-support folder. Built by the first caller, thread-safely, and never torn down.
// Building them opens no device and needs no desktop session.
EngineServices& process_services();

}  // namespace morvi
