#pragma once

#include <string>
#include <string_view>

#include "app/run_folders.h"
#include "fw/access_list.h"
#include "fw/host.h"
#include "fw/window_options.h"

namespace morvi {

// The application configuration compiled into the program (config/morvi.json).
struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    fw::WindowOptions main_window;
    fw::AccessList access;
};

// Throws std::invalid_argument naming the first fault.
AppConfig parse_app_config(std::string_view json);

// The host on the configuration and this run's folders: the web view's data in the application's
// folder and its caches in the cache folder while the application's folder takes files and there
// is a cache folder (else it keeps its data for this run only, starting from what the
// application's folder holds), the tray icon's image in the runtime folder while that takes files.
fw::HostConfig host_config(AppConfig config, std::string asset_root, std::string default_icon,
                           const RunFolders& folders);

}  // namespace morvi
