#include "cue/x11_screen_picture.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <libyuv/planar_functions.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "cue/mapped_pixels.h"

namespace morvi {
namespace {

// XCB hands out replies and errors allocated with malloc.
template <typename T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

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

// The pixels as a new image, or null when cairo cannot make one that size.
CueImage rgb24_image(const std::uint8_t* pixels, int width, int height) {
    CueImage image = make_mapped_image(CAIRO_FORMAT_RGB24, width, height);
    if (!image) {
        return nullptr;
    }
    cairo_surface_flush(image.get());
    libyuv::ARGBCopy(pixels, width * 4, cairo_image_surface_get_data(image.get()),
                     cairo_image_surface_get_stride(image.get()), width, height);
    cairo_surface_mark_dirty(image.get());
    return image;
}

// A System V shared memory segment of this process, attached here; the kernel frees it once no
// process has it attached any more.
class SharedSegment {
  public:
    explicit SharedSegment(std::size_t size)
        : id_{shmget(IPC_PRIVATE, size, IPC_CREAT | 0600)},
          address_{id_ >= 0 ? shmat(id_, nullptr, 0) : reinterpret_cast<void*>(-1)} {}
    ~SharedSegment() {
        if (attached()) {
            shmdt(address_);
        }
        if (id_ >= 0) {
            shmctl(id_, IPC_RMID, nullptr);
        }
    }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    bool attached() const { return address_ != reinterpret_cast<void*>(-1); }
    int id() const { return id_; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(address_); }

  private:
    int id_;
    void* address_;
};

bool fits_the_protocol(const CueScreen& area) {
    constexpr int kLargest = std::numeric_limits<std::int16_t>::max();
    return area.x >= 0 && area.y >= 0 && area.x <= kLargest && area.y <= kLargest &&
           area.width > 0 && area.height > 0 && area.width <= kLargest && area.height <= kLargest;
}

// The server's answer to a request that returns no reply; true when it did what was asked.
bool done(xcb_connection_t* connection, xcb_void_cookie_t request) {
    const Reply<xcb_generic_error_t> error{xcb_request_check(connection, request)};
    return error == nullptr;
}

CueImage take_through_shared_memory(xcb_connection_t* connection, xcb_window_t root,
                                    const CueScreen& area) {
    const std::size_t size =
        static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 4;
    const SharedSegment segment{size};
    if (!segment.attached()) {
        return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(connection);
    if (!done(connection, xcb_shm_attach_checked(connection, seg,
                                                 static_cast<std::uint32_t>(segment.id()), 0))) {
        return nullptr;
    }
    const Reply<xcb_shm_get_image_reply_t> reply{xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root, static_cast<std::int16_t>(area.x),
                          static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                          static_cast<std::uint16_t>(area.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          seg, 0),
        nullptr)};
    const bool detached = done(connection, xcb_shm_detach_checked(connection, seg));
    if (reply == nullptr || !detached || reply->size < size) {
        return nullptr;
    }
    return rgb24_image(segment.bytes(), area.width, area.height);
}

CueImage take_through_the_socket(xcb_connection_t* connection, xcb_window_t root,
                                 const CueScreen& area) {
    const Reply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                      static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y),
                      static_cast<std::uint16_t>(area.width),
                      static_cast<std::uint16_t>(area.height), ~0u),
        nullptr)};
    const std::size_t size =
        static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 4;
    if (reply == nullptr ||
        static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < size) {
        return nullptr;
    }
    return rgb24_image(xcb_get_image_data(reply.get()), area.width, area.height);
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
    return std::unique_ptr<X11ScreenPicture>{
        new X11ScreenPicture{connection, screen->root, shm != nullptr && shm->present != 0}};
}

X11ScreenPicture::X11ScreenPicture(xcb_connection_t* connection, std::uint32_t root,
                                   bool shared_memory)
    : connection_{connection}, root_{root}, shared_memory_{shared_memory} {}

X11ScreenPicture::~X11ScreenPicture() {
    xcb_disconnect(connection_);
}

CueImage X11ScreenPicture::take(const CueScreen& area) {
    // The server refuses an area reaching beyond the root window.
    if (!fits_the_protocol(area)) {
        return nullptr;
    }
    // A server on another machine (or in another IPC namespace) cannot attach this process's
    // shared memory; the socket still carries the pixels.
    if (shared_memory_) {
        if (CueImage picture = take_through_shared_memory(connection_, root_, area)) {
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
