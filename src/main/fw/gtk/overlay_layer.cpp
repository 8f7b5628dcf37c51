#include "fw/gtk/overlay_layer.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace morvi::fw {
namespace {

void note_global(void* found, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) {
        *static_cast<bool*>(found) = true;
    }
}

void forget_global(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{note_global, forget_global};

// Whether the Wayland compositor the session names (WAYLAND_DISPLAY in XDG_RUNTIME_DIR, as GDK
// finds it) offers the layer-shell protocol; false when there is none to reach.
bool compositor_offers_layer_shell() {
    // Only a session that names its Wayland display is one (libwayland would otherwise try a
    // default name, and find a compositor the session does not use). A socket handed down is
    // GDK's to take: a connection made here would use it up.
    const char* named = std::getenv("WAYLAND_DISPLAY");
    if (named == nullptr || *named == '\0' || std::getenv("WAYLAND_SOCKET") != nullptr) {
        return false;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return false;
    }
    bool found = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    if (wl_display_roundtrip(display) < 0) {
        found = false;
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found;
}

}  // namespace

std::string display_backends() {
    return compositor_offers_layer_shell() ? "wayland,x11" : "x11,wayland";
}

}  // namespace morvi::fw
