/*
 * Reads the configuration and two resource paths from the GResource bundle compiled under
 * MORVI_RESOURCE_ROOT.
 */
#include "app/embedded_config.h"

#include <stdexcept>

#include <gio/gio.h>

namespace morvi {

std::string embedded_asset_root() {
    return MORVI_RESOURCE_ROOT "/assets";
}

std::string embedded_default_icon() {
    return MORVI_RESOURCE_ROOT "/default-window-icon.png";
}

AppConfig embedded_app_config() {
    GError* error = nullptr;
    GBytes* bytes = g_resources_lookup_data(MORVI_RESOURCE_ROOT "/morvi.json",
                                            G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (bytes == nullptr) {
        // The message is copied before g_error_free because the GError owns it. The copy then goes
        // into the thrown exception.
        const std::string reason = error->message;
        g_error_free(error);
        throw std::invalid_argument("application configuration: " + reason);
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The bytes are copied into a string before g_bytes_unref, because data points into the GBytes
    // buffer.
    const std::string text(data, size);
    g_bytes_unref(bytes);
    return parse_app_config(text);
}

}  // namespace morvi
