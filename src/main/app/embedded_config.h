#pragma once

#include <string>

#include "app/app_config.h"

namespace morvi {

// Resource paths of what the build embeds from config/ and spike-dist/.
std::string embedded_asset_root();
std::string embedded_default_icon();

// The configuration compiled into the program; throws std::invalid_argument when it is unusable.
AppConfig embedded_app_config();

}  // namespace morvi
