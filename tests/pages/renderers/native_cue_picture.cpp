// Writes what the native cue panel shows at a cue's peak over a screen of one colour, as a PNG.
// Usage: morvi_native_cue_picture <style> <intensity> <width> <height> <red> <green> <blue> <file>
#include <charconv>
#include <iostream>
#include <optional>
#include <string_view>

#include "support/native_cue_look.h"

namespace {

// Parses all of `text` as a base-10 int and returns it only when it lies in [least, most].
// Trailing characters, overflow or an out-of-range value give nullopt: for the range 0 to 255,
// "12x" fails the end check and "300" fails the range check.
std::optional<int> whole_number(std::string_view text, int least, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name plus eight arguments. Misuse exits with 2, which keeps it apart from a
    // failed write, which exits with 1.
    if (argc != 9) {
        std::cerr << "usage: morvi_native_cue_picture <style> <intensity> <width> <height> <red> "
                     "<green> <blue> <file>\n";
        return 2;
    }
    // Each argument is parsed on its own, and all seven are checked together below, so one message
    // covers any bad value.
    const std::optional<int> style = whole_number(argv[1], 0, 5);
    const std::optional<int> intensity = whole_number(argv[2], 1, 3);
    const std::optional<int> width = whole_number(argv[3], 1, 8192);
    const std::optional<int> height = whole_number(argv[4], 1, 8192);
    const std::optional<int> red = whole_number(argv[5], 0, 255);
    const std::optional<int> green = whole_number(argv[6], 0, 255);
    const std::optional<int> blue = whole_number(argv[7], 0, 255);
    if (!style || !intensity || !width || !height || !red || !green || !blue) {
        std::cerr << "morvi_native_cue_picture: a style 0 to 5, an intensity 1 to 3, a size of "
                     "1 to 8192 and colour components 0 to 255, as whole numbers\n";
        return 2;
    }
    const morvi::CueImage look =
        morvi::test::native_cue_look(*style, *intensity, *width, *height, *red, *green, *blue);
    // An empty image is reported as out of memory, so no PNG is attempted and the failure path
    // still has a cairo status to describe.
    const cairo_status_t written =
        look ? cairo_surface_write_to_png(look.get(), argv[8]) : CAIRO_STATUS_NO_MEMORY;
    if (written != CAIRO_STATUS_SUCCESS) {
        std::cerr << "morvi_native_cue_picture: " << cairo_status_to_string(written) << '\n';
        return 1;
    }
    return 0;
}
