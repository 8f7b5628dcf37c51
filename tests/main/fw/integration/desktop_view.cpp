/*
 * Looks through Xlib at what the tested program puts on the X display. It finds the program's
 * windows by class name and exact title, tells whether they are mapped, and picks out the cue
 * panel as an override-redirect 32-bit window covering at least half the screen. It also reads
 * single pixels and saves the whole screen through an external tool. One display connection is
 * opened in the constructor, shared by every query and closed in the destructor.
 */
#include "desktop_view.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <X11/Xutil.h>

#include "main/fw/integration/test_tools.h"

namespace morvi::test {
namespace {

// Copies the children that XQueryTree reports, or returns none when the query fails. The Xlib
// array is freed either way, so only the copy outlives the call.
std::vector<Window> children_of(Display* display, Window parent) {
    Window root = 0;
    Window above = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, parent, &root, &above, &children, &count) != 0) {
        found.assign(children, children + count);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Matches only when the class hint's res_name equals program and the window name equals title. A
// window without a class hint or without a name does not match. Both hint strings are freed before
// the name is fetched.
bool belongs_to(Display* display, Window window, const std::string& program,
                const std::string& title) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    const bool ours = program == hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* name = nullptr;
    const bool named =
        ours && XFetchName(display, window, &name) != 0 && name != nullptr && title == name;
    XFree(name);
    return named;
}

}  // namespace

DesktopView::DesktopView(std::string program)
    : program_(std::move(program)), display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("no X display");
    }
}

DesktopView::~DesktopView() {
    XCloseDisplay(display_);
}

Window DesktopView::titled(const std::string& title) {
    // A window manager puts its frame between the root and the window.
    return titled_below(DefaultRootWindow(display_), title, 2);
}

// GTK's group leader carries the application's name and title too but is never shown: a window
// on show is preferred.
Window DesktopView::titled_below(Window parent, const std::string& title, int depth) {
    // The first matching window that is not viewable, returned only when no viewable match turns
    // up anywhere in the search.
    Window hidden = 0;
    for (const Window child : children_of(display_, parent)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, child, &attributes) != 0 &&
            attributes.c_class == InputOutput && belongs_to(display_, child, program_, title)) {
            if (attributes.map_state == IsViewable) {
                return child;
            }
            hidden = hidden != 0 ? hidden : child;
        }
        // From the root with depth 2, the root's children and their children are searched, which
        // reaches a client window inside a manager's frame. Depth 1 stops at the parent's own
        // children.
        if (depth > 1) {
            // A viewable match deeper down wins at once. Otherwise a match from below is kept only
            // if nothing was kept yet.
            if (const Window below = titled_below(child, title, depth - 1); shown(below)) {
                return below;
            } else if (hidden == 0) {
                hidden = below;
            }
        }
    }
    return hidden;
}

bool DesktopView::shown(Window window) {
    XWindowAttributes attributes;
    return window != 0 && XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

Window DesktopView::shown_cue_panel() {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    // Only direct children of the root are checked, since override-redirect windows are not put in
    // a window manager's frame.
    for (const Window child : children_of(display_, DefaultRootWindow(display_))) {
        XWindowAttributes attributes;
        // On a 1920×1080 screen, a 960×540 window passes; a window 959 wide fails, because 1918 <
        // 1920.
        if (XGetWindowAttributes(display_, child, &attributes) != 0 &&
            attributes.override_redirect && attributes.map_state == IsViewable &&
            attributes.depth == 32 && attributes.width * 2 >= width &&
            attributes.height * 2 >= height) {
            // The overlay page's window may look the same.
            char* name = nullptr;
            const bool overlay = XFetchName(display_, child, &name) != 0 && name != nullptr &&
                                 std::string(name) == kOverlayTitle;
            XFree(name);
            if (!overlay) {
                return child;
            }
        }
    }
    return 0;
}

int DesktopView::width() {
    return DisplayWidth(display_, DefaultScreen(display_));
}

int DesktopView::height() {
    return DisplayHeight(display_, DefaultScreen(display_));
}

Rgb DesktopView::pixel(int x, int y) {
    // Reads a row one pixel wide at (x, y). A failed read gives -1 in every channel.
    const std::optional<std::vector<Rgb>> row = screen_row(display_, x, y, 1);
    return row ? row->front() : Rgb{-1, -1, -1};
}

bool DesktopView::screenshot(const std::filesystem::path& file) {
    // Captures the root window, so every window and the compositor's result end up in the file.
    return run_tool({"import", "-window", "root", file.string()});
}

}  // namespace morvi::test
