#include "cue/x11_screen_picture.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "cue/x11_picture_ways.h"

namespace morvi {
namespace {

const xcb_screen_t* screen_number(const xcb_setup_t* setup, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < number && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.rem > 0 ? screens.data : nullptr;
}

const xcb_visualtype_t* root_visual(const xcb_screen_t& screen) {
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
             visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen.root_visual) {
                return visuals.data;
            }
        }
    }
    return nullptr;
}

// Whether the root's pixels, as the server sends them, are the bytes of a cairo RGB24 image:
// 32 bits a pixel, 8 bits a colour in the order red, green, blue from the top, in this machine's
// byte order.
bool root_pixels_are_rgb24(const xcb_setup_t& setup, const xcb_screen_t& screen) {
    const std::uint8_t native_order = std::endian::native == std::endian::little
                                          ? XCB_IMAGE_ORDER_LSB_FIRST
                                          : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup.image_byte_order != native_order) {
        return false;
    }
    bool packed = false;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(&setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(&setup); ++i) {
        if (formats[i].depth == screen.root_depth) {
            packed = formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
        }
    }
    const xcb_visualtype_t* visual = root_visual(screen);
    return packed && visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0x00ff00 &&
           visual->blue_mask == 0x0000ff;
}

bool fits_the_protocol(const CueScreen& area) {
    constexpr int kLargest = std::numeric_limits<std::int16_t>::max();
    return area.x >= 0 && area.y >= 0 && area.x <= kLargest && area.y <= kLargest &&
           area.width > 0 && area.height > 0 && area.width <= kLargest && area.height <= kLargest;
}

}  // namespace

bool x_server_holds_window_pixels(Display* display) {
    if (display == nullptr) {
        return false;
    }
    // Recent Xwayland servers name themselves with an extension; earlier ones only through the
    // names of their monitors (XWAYLAND0, ...). None of these requests can fail, so no X error
    // reaches the caller's connection, where GDK takes one it did not expect for a fatal fault.
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &first_event, &first_error)) {
        return false;
    }
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &first_event, &first_error) ||
        !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 5)) {
        return true;
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), False, &count);
    if (monitors == nullptr) {
        return true;
    }
    std::vector<Atom> atoms;
    for (int i = 0; i < count; ++i) {
        atoms.push_back(monitors[i].name);
    }
    XRRFreeMonitors(monitors);
    std::vector<char*> names(atoms.size(), nullptr);
    if (!atoms.empty()) {
        XGetAtomNames(display, atoms.data(), static_cast<int>(atoms.size()), names.data());
    }
    bool xwayland = false;
    for (char* name : names) {
        if (name != nullptr) {
            xwayland = xwayland || std::string_view{name}.starts_with("XWAYLAND");
            XFree(name);
        }
    }
    return !xwayland;
}

std::unique_ptr<X11ScreenPicture> X11ScreenPicture::connect(const std::string& display_name) {
    int number = 0;
    xcb_connection_t* connection = xcb_connect(display_name.c_str(), &number);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = screen_number(setup, number);
    if (screen == nullptr || !root_pixels_are_rgb24(*setup, *screen)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    const bool shared_memory = shm != nullptr && shm->present != 0;
    return std::unique_ptr<X11ScreenPicture>{new X11ScreenPicture{
        connection, screen->root, offers_memory_files(connection), shared_memory}};
}

X11ScreenPicture::X11ScreenPicture(xcb_connection_t* connection, std::uint32_t root,
                                   bool memory_files, bool shared_memory)
    : connection_{connection},
      root_{root},
      memory_files_{memory_files},
      shared_memory_{shared_memory} {}

X11ScreenPicture::~X11ScreenPicture() {
    xcb_disconnect(connection_);
}

CueImage X11ScreenPicture::take(const CueScreen& area) {
    // The server refuses an area reaching beyond the root window.
    if (!fits_the_protocol(area)) {
        return nullptr;
    }
    // The best way the server offers first. A server on another machine (or in another IPC
    // namespace) cannot attach this process's shared memory; the socket still carries the pixels.
    if (memory_files_) {
        if (CueImage picture = take_through_memory_file(connection_, root_, area)) {
            return picture;
        }
    }
    if (shared_memory_) {
        if (CueImage picture = take_through_shared_segment(connection_, root_, area)) {
            return picture;
        }
    }
    return take_through_the_socket(connection_, root_, area);
}

std::unique_ptr<ScreenPicture> make_x11_screen_picture(Display* display) {
    if (!x_server_holds_window_pixels(display)) {
        return nullptr;
    }
    return X11ScreenPicture::connect(DisplayString(display));
}

}  // namespace morvi
