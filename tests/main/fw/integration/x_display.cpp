/*
 * Opens the default X display once and answers the tests' questions about windows on it through
 * that one connection. The constructor throws when no display can be opened, and it installs an
 * error handler that ignores every X error. Xlib's handler is process-wide, so it applies to all
 * Xlib calls in the process. `find` searches the root's children and their children for a window
 * by instance name and title. The other queries read attributes, ICCCM hints, the input shape or
 * the compositing selection of one window, and give neutral values when the read fails.
 */
#include "x_display.h"

#include <stdexcept>
#include <string>

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace morvi::test {

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("no X display");
    }
    // Windows come and go while the tree is read (a window vanishing between the listing and the
    // look at it is a BadWindow error); such a window is simply not the one looked for.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XDisplay::~XDisplay() {
    XCloseDisplay(display_);
}

Window XDisplay::find(const std::string& program, const std::string& title) {
    return find_below(DefaultRootWindow(display_), program, title, 2);
}

// Among the children of `parent` and, `depth` levels down, theirs: a window manager puts each
// top-level window into a frame of its own.
Window XDisplay::find_below(Window parent, const std::string& program, const std::string& title,
                            int depth) {
    Window root = 0;
    Window above = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Fails when `parent` has gone, which then counts as not found.
    if (XQueryTree(display_, parent, &root, &above, &children, &count) == 0) {
        return 0;
    }
    // The children at this level are all checked before any of them is descended into, so a match
    // here wins over a deeper one.
    for (unsigned i = 0; i < count && found == 0; ++i) {
        // GTK's group leader carries the application name too, but takes no input or output.
        XWindowAttributes attributes;
        XClassHint hint{};
        char* name = nullptr;
        if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
            attributes.c_class == InputOutput && XGetClassHint(display_, children[i], &hint) != 0) {
            // `program` is matched against the instance name (res_name), not the class, and the
            // title has to match WM_NAME exactly.
            if (program == hint.res_name && XFetchName(display_, children[i], &name) != 0 &&
                name != nullptr && title == name) {
                found = children[i];
            }
            XFree(name);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    // Called from `find` with depth 2, this reaches a window manager's frame and the client window
    // inside it, and no further.
    for (unsigned i = 0; i < count && found == 0 && depth > 1; ++i) {
        found = find_below(children[i], program, title, depth - 1);
    }
    // XQueryTree may leave the list null when there are no children.
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

Window XDisplay::focused() {
    Window focus = 0;
    int revert = 0;
    // The focus may also be one of the special values None or PointerRoot rather than a real
    // window.
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

bool XDisplay::mapped(Window window) {
    XWindowAttributes attributes;
    // IsViewable needs the window and all of its ancestors mapped, so a client inside an unmapped
    // frame is not counted.
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

XDisplay::Geometry XDisplay::geometry(Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        // A window that cannot be read reports a size and depth of zero.
        return {0, 0, 0};
    }
    return {attributes.width, attributes.height, attributes.depth};
}

XDisplay::SizeHints XDisplay::size_hints(Window window) {
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) {
        return result;
    }
    // Each bound is filled only when its flag is set; when the hints cannot be read, both stay
    // empty.
    if ((hints.flags & PMinSize) != 0) {
        result.minimum = {hints.min_width, hints.min_height};
    }
    if ((hints.flags & PMaxSize) != 0) {
        result.maximum = {hints.max_width, hints.max_height};
    }
    return result;
}

bool XDisplay::accepts_focus(Window window) {
    XWMHints* hints = XGetWMHints(display_, window);
    if (hints == nullptr) {
        return true;
    }
    // A window with no WM_HINTS, or with hints that lack the input flag, counts as accepting; only
    // an explicit input of False refuses.
    const bool accepts = (hints->flags & InputHint) == 0 || hints->input != False;
    XFree(hints);
    return accepts;
}

int XDisplay::input_rectangles(Window window) {
    int count = 0;
    int ordering = 0;
    // `count` stays 0 when the call fails.
    XRectangle* rectangles = XShapeGetRectangles(display_, window, ShapeInput, &count, &ordering);
    if (rectangles != nullptr) {
        XFree(rectangles);
    }
    return count;
}

bool XDisplay::composited() {
    // This is the EWMH manager selection for the default screen: on screen 0 it is _NET_WM_CM_S0,
    // and its owner is the compositing manager.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
    return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

void XDisplay::request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // This is ICCCM's WM_DELETE_WINDOW protocol message, in 32-bit format with the timestamp in
    // l[1].
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window, and the flush
    // sends it at once instead of leaving it in Xlib's buffer.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

}  // namespace morvi::test
