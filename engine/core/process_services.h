#pragma once

#include "core/engine_services.h"

namespace morvi {

// The real services of this process: the system clock, the engine, preview and sound queues on
// threads of their own, the UI thread as GLib's default main context, the preferences file in
// the application's folder, PulseAudio playback and the ONNX detector. Built by the first
// caller, thread-safely, and never torn down. Building them opens no device, connects to no
// sound server, loads no model and needs no desktop session.
EngineServices& process_services();

// The folder of the preferences file takes files again after it took none: what the preferences
// hold is saved there now and every change from then on (JsonFilePreferences::folderTakesFiles).
bool preferences_folder_takes_files();

}  // namespace morvi
