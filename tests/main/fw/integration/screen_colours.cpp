/*
 * Reads pixel colours back from the X root window and compares them, so a test can check what the
 * screen really shows.
 */
#include "screen_colours.h"

#include <cstdlib>

#include <X11/Xutil.h>

namespace morvi::test {

// The sum of absolute channel differences: (10, 20, 30) against (13, 18, 30) gives 3 + 2 + 0 = 5.
int distance(Rgb a, Rgb b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

std::optional<std::vector<Rgb>> screen_row(Display* display, int x, int y, int count) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y,
                              static_cast<unsigned>(count), 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    std::vector<Rgb> pixels;
    for (int i = 0; i < count; ++i) {
        const unsigned long value = XGetPixel(image, i, 0);
        // Takes bits 16 to 23 as red, 8 to 15 as green and 0 to 7 as blue, so 0xff8000 gives (255,
        // 128, 0).
        pixels.push_back({static_cast<int>((value >> 16) & 0xff),
                          static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff)});
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace morvi::test
