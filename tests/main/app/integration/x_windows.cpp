/*
 * Finds the application's windows by walking the X window tree from the root on every poll, two
 * levels down, so a window placed inside a window manager's frame is still reached. A match is
 * either any dialog, whatever its title, or a non-dialog whose WM_NAME equals the title exactly.
 * Each wait polls every 50 ms until a 30 s deadline. close, window_class and the facts calls all
 * build on find, and only close changes anything on the display.
 */
#include "x_windows.h"

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace morvi::test {

namespace {

constexpr std::chrono::seconds kPatience{30};

std::string title_of(Display* display, Window window) {
    XTextProperty property;
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) {
        return {};
    }
    // WM_NAME is taken as nitems raw bytes with no encoding conversion, so a title matches only
    // when the bytes are identical.
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

bool is_dialog(Display* display, Window window) {
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    // Reads at most 16 atoms of _NET_WM_WINDOW_TYPE. A window without the property, or one with no
    // dialog atom among those read, is not a dialog.
    if (XGetWindowProperty(display, window, type, 0, 16, False, XA_ATOM, &actual, &format, &count,
                           &rest, &data) != Success ||
        data == nullptr) {
        return false;
    }
    bool found = false;
    for (unsigned long i = 0; i < count; ++i) {
        found = found || reinterpret_cast<Atom*>(data)[i] == dialog;
    }
    XFree(data);
    return found;
}

}  // namespace

Window XWindows::find(const std::string& title, bool dialog, bool shown_only) {
    // Depth 2 examines the root's children and, below each child that does not match, that child's
    // children; a third level is never examined.
    return find_below(DefaultRootWindow(x_.handle()), title, dialog, shown_only, 2);
}

// A window manager puts a frame of its own between the root and a window it manages.
Window XWindows::find_below(Window parent, const std::string& title, bool dialog, bool shown_only,
                            int depth) {
    Window root = 0;
    Window above = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Depth 0 ends the descent before any query, which is what stops the recursion one level under
    // the root's children.
    if (depth == 0 || XQueryTree(x_.handle(), parent, &root, &above, &children, &count) == 0) {
        return None;
    }
    Window found = None;
    // Children are scanned in XQueryTree's stacking order, bottom to top, and the first match,
    // whether direct or found below, ends the loop.
    for (unsigned int i = 0; i < count && found == None; ++i) {
        const Window window = children[i];
        if ((!shown_only || x_.mapped(window)) &&
            // A dialog without a title of its own carries the application's name, which is
            // also the main window's title.
            (dialog ? is_dialog(x_.handle(), window)
                    : title_of(x_.handle(), window) == title && !is_dialog(x_.handle(), window))) {
            found = window;
        } else {
            found = find_below(window, title, dialog, shown_only, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

Window XWindows::await_shown(const std::string& title, bool dialog) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const Window window = find(title, dialog, true); window != None) {
            return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return None;
}

bool XWindows::close(const std::string& title) {
    const Window window = await_shown(title, false);
    if (window == None) {
        return false;
    }
    x_.request_close(window);
    return true;
}

bool XWindows::await_dialog() {
    // The empty title is never compared, because in dialog mode only the window type counts.
    return await_shown({}, true) != None;
}

bool XWindows::await_shown(const std::string& title) {
    return await_shown(title, false) != None;
}

bool XWindows::await_hidden(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        // A window that never appears counts as hidden at the first poll, so this also returns
        // true when the title was never shown.
        if (find(title, false, true) == None) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::optional<std::pair<std::string, std::string>> XWindows::window_class(
    const std::string& title) {
    // shown_only is false, so the class of an unmapped window is read too.
    const Window window = find(title, false, false);
    XClassHint hint{};
    if (window == None || XGetClassHint(x_.handle(), window, &hint) == 0) {
        return std::nullopt;
    }
    std::pair<std::string, std::string> names{hint.res_name == nullptr ? "" : hint.res_name,
                                              hint.res_class == nullptr ? "" : hint.res_class};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

std::optional<XWindows::Facts> XWindows::facts(Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_.handle(), window, &attributes) == 0) {
        return std::nullopt;
    }
    return Facts{attributes.override_redirect != 0, x_.input_rectangles(window)};
}

std::optional<XWindows::Facts> XWindows::await_facts(
    const std::string& title, const std::function<bool(const Facts&)>& settled) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::optional<Facts> seen;
    while (std::chrono::steady_clock::now() < deadline) {
        // The window is looked up anew on each poll and the latest facts replace the earlier ones.
        // After the deadline the result is the last reading, even if settled never held. It is
        // empty when the window was never found or when the latest reading failed.
        if (const Window window = find(title, false, false); window != None) {
            seen = facts(window);
            if (seen && settled(*seen)) {
                return seen;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
}

}  // namespace morvi::test
