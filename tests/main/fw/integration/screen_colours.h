#pragma once

#include <optional>
#include <vector>

#include <X11/Xlib.h>

namespace morvi::test {

struct Rgb {
    int red;
    int green;
    int blue;
};

// How far apart two colours are: the sum of the channels' differences.
int distance(Rgb a, Rgb b);

// One row of what the screen shows, from (x, y) over `count` pixels, after every window and the
// compositor; nothing when the screen cannot be read there.
std::optional<std::vector<Rgb>> screen_row(Display* display, int x, int y, int count);

}  // namespace morvi::test
