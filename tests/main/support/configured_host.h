#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "app/app_config.h"
#include "fw/host.h"

namespace morvi::test {

// The application's configuration file as the build embeds it.
inline std::string config_file_text() {
    std::ifstream file(MORVI_CONFIG_FILE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A host configuration from the application's configuration, without folders.
inline fw::HostConfig configured_host() {
    return host_config(parse_app_config(config_file_text()), "/assets", "", {});
}

}  // namespace morvi::test
