// Takes pictures of the whole screen of $DISPLAY, one after the other, as the cue panel does (by
// the best way the server offers), until it is killed; writes a byte to its standard output as
// each take begins, so that its killer knows a take is under way.
// Usage: morvi_picture_taker WIDTH HEIGHT
// Ends with 2 when it cannot connect and 3 when a picture fails.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cue/x11_screen_picture.h"

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (argc != 3 || display == nullptr) {
        return 1;
    }
    const morvi::CueScreen screen{0, 0, std::stoi(argv[1]), std::stoi(argv[2])};
    const std::unique_ptr<morvi::X11ScreenPicture> pictures =
        morvi::X11ScreenPicture::connect(display);
    if (pictures == nullptr) {
        return 2;
    }
    for (;;) {
        if (write(STDOUT_FILENO, "t", 1) != 1) {
            return 1;
        }
        if (pictures->take(screen) == nullptr) {
            return 3;
        }
    }
}
