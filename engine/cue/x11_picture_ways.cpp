/*
 * Takes a picture of an area of the X root window in one of three ways: through a memfd the server
 * maps by its descriptor, through a System V segment the server attaches by its id, or inline in a
 * reply on the connection. The two shared-memory ways attach the memory as an MIT-SHM segment,
 * have the server write the area into it, detach it again and copy the pixels into an image of
 * their own. offers_memory_files tells whether the descriptor way can be used on this connection.
 * Each way returns null on any failure.
 */
#include "cue/x11_picture_ways.h"

#include <libyuv/planar_functions.h>
#include <sys/socket.h>
#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "cue/mapped_pixels.h"
#include "cue/shared_picture_memory.h"

namespace morvi {
namespace {

// XCB hands out replies and errors allocated with malloc.
template <typename T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// The area at four bytes a pixel: 1920×1080 gives 8,294,400 bytes.
std::size_t bytes_of(const CueScreen& area) {
    return static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 4;
}

// The pixels as a new image, or null when cairo cannot make one that size.
CueImage rgb24_image(const std::uint8_t* pixels, int width, int height) {
    CueImage image = make_mapped_image(CAIRO_FORMAT_RGB24, width, height);
    if (!image) {
        return nullptr;
    }
    // cairo needs a flush before its pixels are written directly and a mark_dirty after, so that
    // it drops anything it cached from the old contents.
    cairo_surface_flush(image.get());
    // The source rows are packed at width × 4 bytes; the destination keeps cairo's own stride.
    libyuv::ARGBCopy(pixels, width * 4, cairo_image_surface_get_data(image.get()),
                     cairo_image_surface_get_stride(image.get()), width, height);
    cairo_surface_mark_dirty(image.get());
    return image;
}

// The server's answer to a request that returns no reply; true when it did what was asked.
bool done(xcb_connection_t* connection, xcb_void_cookie_t request) {
    const Reply<xcb_generic_error_t> error{xcb_request_check(connection, request)};
    return error == nullptr;
}

// Reads the area into the memory the server knows as `seg`, then has the server let go of it;
// the pixels once they are in an image of their own, or null.
CueImage take_into(xcb_connection_t* connection, xcb_window_t root, const CueScreen& area,
                   xcb_shm_seg_t seg, const std::uint8_t* memory) {
    // ~0u asks for every plane; the casts narrow to the protocol's 16-bit fields.
    const Reply<xcb_shm_get_image_reply_t> reply{xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root, static_cast<std::int16_t>(area.x),
                          static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                          static_cast<std::uint16_t>(area.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          seg, 0),
        nullptr)};
    // Detached even when the image request failed, so the server lets go of the memory before it
    // is freed on return.
    const bool detached = done(connection, xcb_shm_detach_checked(connection, seg));
    if (reply == nullptr || !detached || reply->size < bytes_of(area)) {
        return nullptr;
    }
    return rgb24_image(memory, area.width, area.height);
}

}  // namespace

bool offers_memory_files(xcb_connection_t* connection) {
    // XCB keeps this cached reply, so it is not freed here.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0) {
        return false;
    }
    const Reply<xcb_shm_query_version_reply_t> version{
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr)};
    // Attaching by descriptor came with MIT-SHM 1.2, so a 1.0 or 1.1 server lacks it.
    if (version == nullptr || (version->major_version == 1 && version->minor_version < 2)) {
        return false;
    }
    // Sending a descriptor over a TCP connection would break the connection.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address),
                       &length) == 0 &&
           address.ss_family == AF_UNIX;
}

CueImage take_through_memory_file(xcb_connection_t* connection, xcb_window_t root,
                                  const CueScreen& area) {
    PictureMemoryFile memory{bytes_of(area)};
    if (!memory.mapped()) {
        return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(connection);
    // The descriptor is handed over whether or not the attach succeeds; the mapping here stays
    // valid without it.
    if (!done(connection,
              xcb_shm_attach_fd_checked(connection, seg, memory.give_descriptor(), 0))) {
        return nullptr;
    }
    return take_into(connection, root, area, seg, memory.bytes());
}

CueImage take_through_shared_segment(xcb_connection_t* connection, xcb_window_t root,
                                     const CueScreen& area) {
    const PictureSegment segment{bytes_of(area)};
    if (!segment.attached()) {
        return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(connection);
    if (!done(connection, xcb_shm_attach_checked(connection, seg,
                                                 static_cast<std::uint32_t>(segment.id()), 0))) {
        return nullptr;
    }
    return take_into(connection, root, area, seg, segment.bytes());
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
    // Here the pixels travel in the reply itself; a short reply means the server sent fewer than
    // four bytes a pixel. The copy below is made before the reply is freed.
    if (reply == nullptr ||
        static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < bytes_of(area)) {
        return nullptr;
    }
    return rgb24_image(xcb_get_image_data(reply.get()), area.width, area.height);
}

}  // namespace morvi
