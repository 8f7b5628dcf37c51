/*
 * Reads the window's _NET_WM_WINDOW_OPACITY cardinal through Xlib and scales it to 0–1, counting
 * any read that yields no value as opaque.
 */
#include "support/window_opacity.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace morvi::test {

double window_opacity(Display* display, XID window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr || count == 0) {
        if (data != nullptr) {
            XFree(data);
        }
        return 1.0;
    }
    const unsigned long value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    // Xlib returns 32-bit items in unsigned longs, so only the low 32 bits count; 0x7fffffff gives
    // about 0.5.
    return static_cast<double>(value & 0xffffffffUL) / 0xffffffffUL;
}

}  // namespace morvi::test
