#include "platform/app_support.h"

#include <cstdlib>

namespace morvi {

std::filesystem::path application_support_folder() {
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = home != nullptr && *home != '\0' ? home : ".";
    return base / "Library" / "Application Support";
}

std::filesystem::path morvi_support_folder() {
    return application_support_folder() / "Morvi";
}

}  // namespace morvi
