#include "moment/environment.h"

#include <cstdlib>

#include <glib.h>

namespace morvi {

Environment process_environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

std::filesystem::path home_folder(const Environment& environment) {
    const std::optional<std::string> home = environment("HOME");
    if (!home || !g_utf8_validate(home->data(), static_cast<gssize>(home->size()), nullptr)) {
        return ".";
    }
    return *home;
}

}  // namespace morvi
