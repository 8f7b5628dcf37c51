#pragma once

#include <xcb/xcb.h>

#include "cue/cue_image.h"
#include "cue/cue_surface.h"

namespace morvi {

// The ways the pixels of an X server's root window reach this process, best first. Each reads
// `area` of `root` (an area lying wholly on it, within the protocol's 16-bit limits) as a
// CAIRO_FORMAT_RGB24 image, or gives null when that way fails. Every way leaves the pixels
// nowhere but in the image when it returns, and nowhere at all when the process dies during it
// (but for a segment in the instant between its creation and its mark for removal).

// Whether the server can take memory through a file descriptor (MIT-SHM 1.2), which only a
// connection through a local socket can pass.
bool offers_memory_files(xcb_connection_t* connection);

// Through an anonymous file whose descriptor the server is sent (MIT-SHM 1.2).
CueImage take_through_memory_file(xcb_connection_t* connection, xcb_window_t root,
                                  const CueScreen& area);

// Through a System V shared memory segment (MIT-SHM 1.1), marked for removal before the server
// attaches it.
CueImage take_through_shared_segment(xcb_connection_t* connection, xcb_window_t root,
                                     const CueScreen& area);

// In the reply itself, through the connection's socket: from any server, also a remote one.
CueImage take_through_the_socket(xcb_connection_t* connection, xcb_window_t root,
                                 const CueScreen& area);

}  // namespace morvi
