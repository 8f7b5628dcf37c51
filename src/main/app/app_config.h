#pragma once

#include <string>
#include <string_view>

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

// "$HOME/Library/Application Support/Morvi": the pages' local storage and the web view's data.
std::string web_data_dir(std::string_view home);

fw::HostConfig host_config(AppConfig config, std::string asset_root, std::string default_icon,
                           std::string data_dir);

}  // namespace morvi
