/*
 * Tells whether the EGL device behind an X display reports itself as a software renderer.
 * gl_draws_in_software first checks that the display is X11 and that EGL's client extensions offer
 * device queries. It then opens a separate X connection, makes and initialises an EGL display on
 * it, and asks software_device. software_device looks up the extension entry points at run time,
 * fetches the display's device and looks for the software marker among that device's extensions.
 * lists compares whole space-separated names.
 */
#include "fw/gtk/gl_rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string_view>

namespace morvi::fw {
namespace {

// Only whole names match, so "EGL_EXT_device_query2" would not count as "EGL_EXT_device_query". A
// null list matches nothing.
bool lists(const char* extensions, std::string_view wanted) {
    if (extensions == nullptr) {
        return false;
    }
    std::string_view rest = extensions;
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == wanted) {
            return true;
        }
        // On the last name find gives npos, and substr(0, npos) takes the whole rest. rest is then
        // emptied, which ends the loop. Example: "A B" with wanted "B" tries "A", keeps "B" and
        // matches on the second pass.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return false;
}

bool software_device(EGLDisplay display) {
    const auto query_display = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
        eglGetProcAddress("eglQueryDisplayAttribEXT"));
    const auto query_device = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
        eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    if (query_display == nullptr || query_device == nullptr ||
        query_display(display, EGL_DEVICE_EXT, &device) != EGL_TRUE) {
        return false;
    }
    return lists(query_device(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                 "EGL_MESA_device_software");
}

}  // namespace

bool gl_draws_in_software(GdkDisplay* display) {
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display) ||
        !lists(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query")) {
        return false;
    }
    const auto platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platform_display == nullptr) {
        return false;
    }
    // A connection of its own: the EGL display made on it belongs to this question alone, and
    // ending it cannot end one that WebKit shares with GDK's connection.
    Display* connection = XOpenDisplay(gdk_display_get_name(display));
    if (connection == nullptr) {
        return false;
    }
    bool software = false;
    EGLDisplay egl = platform_display(EGL_PLATFORM_X11_EXT, connection, nullptr);
    // eglTerminate runs only after a successful eglInitialize; the X connection is closed either
    // way.
    if (egl != EGL_NO_DISPLAY && eglInitialize(egl, nullptr, nullptr) == EGL_TRUE) {
        software = software_device(egl);
        eglTerminate(egl);
    }
    XCloseDisplay(connection);
    return software;
}

}  // namespace morvi::fw
