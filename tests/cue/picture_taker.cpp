// Takes pictures of the whole screen of $DISPLAY, one after the other, until it is killed; writes a
// byte to its standard output as each take begins, so that its killer knows a take is under way.
// Usage: morvi_picture_taker WIDTH HEIGHT best|segment
// "best" as the cue panel does, by the best way the server offers; "segment" only through a
// System V segment, the way for a server that cannot take memory through a file descriptor.
// Ends with 2 when it cannot connect and 3 when a picture fails.

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cue/x11_picture_ways.h"
#include "cue/x11_screen_picture.h"

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (argc != 4 || display == nullptr) {
        return 1;
    }
    const morvi::CueScreen screen{0, 0, std::stoi(argv[1]), std::stoi(argv[2])};
    std::function<morvi::CueImage()> take;
    std::unique_ptr<morvi::X11ScreenPicture> pictures;
    xcb_connection_t* connection = nullptr;
    if (std::string_view{argv[3]} == "segment") {
        connection = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(connection)) {
            return 2;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        take = [&, root] { return morvi::take_through_shared_segment(connection, root, screen); };
    } else {
        pictures = morvi::X11ScreenPicture::connect(display);
        if (pictures == nullptr) {
            return 2;
        }
        take = [&] { return pictures->take(screen); };
    }
    for (;;) {
        if (write(STDOUT_FILENO, "t", 1) != 1) {
            return 1;
        }
        if (take() == nullptr) {
            return 3;
        }
    }
}
