/*
 * Parses the JSON application configuration into an AppConfig and combines it with the run's
 * folders into the host's configuration. Each reader helper checks one member's presence and type
 * and throws std::invalid_argument through fault, so the first bad member stops parsing with its
 * key in the message. parse_app_config reads the names, the main window and the access list;
 * host_config moves them into fw::HostConfig and picks directories by what the folders allow.
 */
#include "app/app_config.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvi {
namespace {

using nlohmann::json;

[[noreturn]] void fault(const std::string& what) {
    throw std::invalid_argument("application configuration: " + what);
}

// A value that is not an object is reported as a missing key too.
const json& member(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        fault(std::string("\"") + key + "\" is missing");
    }
    return object.at(key);
}

std::string text(const json& object, const char* key) {
    const json& value = member(object, key);
    // get_ref tests for emptiness without copying; it is reached only once the value is known to
    // be a string.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        fault(std::string("\"") + key + "\" must be a non-empty string");
    }
    return value.get<std::string>();
}

bool flag(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_boolean()) {
        fault(std::string("\"") + key + "\" must be true or false");
    }
    return value.get<bool>();
}

// Logical pixels; anything but a whole number in a sane range is refused before converting.
int pixels(const json& object, const char* key) {
    // Only integers pass: 1.5 or "800" is refused, as are 0 and 16385, while 16384 is accepted.
    // The unsigned test runs before the signed reads, and the bounds keep the cast to int exact.
    constexpr std::int64_t kLargest = 16384;
    const json& value = member(object, key);
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > kLargest) ||
        value.get<std::int64_t>() < 1 || value.get<std::int64_t>() > kLargest) {
        fault(std::string("\"") + key + "\" must be a whole number of pixels from 1 to 16384");
    }
    return static_cast<int>(value.get<std::int64_t>());
}

std::vector<std::string> texts(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_array()) {
        fault(std::string("\"") + key + "\" must be a list");
    }
    std::vector<std::string> result;
    for (const json& item : value) {
        if (!item.is_string()) {
            fault(std::string("\"") + key + "\" must list strings");
        }
        result.push_back(item.get<std::string>());
    }
    return result;
}

// Any name but these two throws, so a misspelt permission stops parsing instead of being ignored.
fw::Permission permission(const std::string& name) {
    if (name == "events") {
        return fw::Permission::listen_events;
    }
    if (name == "window-drag") {
        return fw::Permission::start_dragging;
    }
    fault("unknown permission \"" + name + "\"");
}

fw::WindowOptions window(const json& object) {
    fw::WindowOptions options;
    options.label = text(object, "label");
    options.page = text(object, "page");
    options.title = text(object, "title");
    options.inner_size = {pixels(object, "width"), pixels(object, "height")};
    options.min_inner_size = fw::Size{pixels(object, "minWidth"), pixels(object, "minHeight")};
    options.background_throttling = flag(object, "backgroundThrottling");
    return options;
}

}  // namespace

AppConfig parse_app_config(std::string_view text_of_config) {
    // Without exceptions a syntax error yields a discarded value, so every failure leaves as
    // std::invalid_argument.
    const json config = json::parse(text_of_config, nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        fault("not a JSON object");
    }
    AppConfig result;
    result.product_name = text(config, "productName");
    result.version = text(config, "version");
    result.identifier = text(config, "identifier");
    result.main_window = window(member(config, "window"));
    const json& access = member(config, "access");
    if (!access.is_array()) {
        fault("\"access\" must be a list");
    }
    // Each entry needs "windows" and "permissions" lists of strings; all its permissions are
    // mapped before granting, so an unknown one throws before the entry is granted.
    for (const json& entry : access) {
        std::vector<fw::Permission> granted;
        for (const std::string& name : texts(entry, "permissions")) {
            granted.push_back(permission(name));
        }
        result.access.grant(texts(entry, "windows"), std::move(granted));
    }
    return result;
}

// The configuration is taken by value so its strings can be moved out.
fw::HostConfig host_config(AppConfig config, std::string asset_root, std::string default_icon,
                           const RunFolders& folders) {
    fw::HostConfig host;
    host.identifier = std::move(config.identifier);
    host.name = std::move(config.product_name);
    host.windows = {std::move(config.main_window)};
    host.access = std::move(config.access);
    host.asset_root = std::move(asset_root);
    host.default_icon = std::move(default_icon);
    // Data and cache directories are set together only when the data folder is writable and a
    // cache path exists; otherwise a data path becomes stored_data_dir.
    if (folders.data.writable && folders.cache.path) {
        host.data_dir = folders.data.path->string();
        host.cache_dir = folders.cache.path->string();
    } else if (folders.data.path) {
        host.stored_data_dir = folders.data.path->string();
    }
    // A runtime folder that takes no files leaves runtime_dir unset.
    if (folders.runtime.writable) {
        host.runtime_dir = folders.runtime.path->string();
    }
    return host;
}

}  // namespace morvi
