/*
 * Backdrop draws a full-screen ScreenBackdrop whose callback fills the left half with one colour
 * and the right half with the other. pixel and row read back the composited screen, and they throw
 * when it cannot be read.
 */
#include "backdrop.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace morvi::test {
namespace {

void fill(cairo_t* cr, Rgb colour, int x, int width, int height) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    cairo_rectangle(cr, x, 0, width, height);
    cairo_fill(cr);
}

}  // namespace

Backdrop::Backdrop(Rgb left, Rgb right)
    : shown_([left, right](cairo_t* cr, int width, int height) {
          fill(cr, left, 0, width / 2, height);
          // The right half starts where the left ends and takes the remainder: at width 1919 the
          // left is 959 columns and the right 960, so no column is left unpainted.
          fill(cr, right, width / 2, width - width / 2, height);
      }) {}

Rgb Backdrop::pixel(int x, int y) {
    return row(x, y, 1).front();
}

std::vector<Rgb> Backdrop::row(int x, int y, int count) {
    std::optional<std::vector<Rgb>> pixels = screen_row(shown_.display(), x, y, count);
    if (!pixels) {
        throw std::runtime_error("the screen cannot be read");
    }
    return std::move(*pixels);
}

}  // namespace morvi::test
