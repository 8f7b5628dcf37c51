/*
 * Measures how screen pictures differ and how much fine detail they hold, always on the Rec. 709
 * luminance of each 0x00RRGGBB pixel. The three comparisons return 0 when the pictures' sizes do
 * not match, and detail computes the variance of a four-neighbour Laplacian over an area clipped
 * to the picture's interior.
 */
#include "luminance_measures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace morvi::test {

// The top byte is ignored; the weights sum to 1, so a grey of level g gives g, up to rounding.
double luminance(std::uint32_t pixel) {
    return 0.2126 * static_cast<double>((pixel >> 16) & 0xff) +
           0.7152 * static_cast<double>((pixel >> 8) & 0xff) +
           0.0722 * static_cast<double>(pixel & 0xff);
}

double share_changed(const ScreenPicture& before, const ScreenPicture& after, double levels) {
    if (before.pixels.empty() || before.pixels.size() != after.pixels.size()) {
        return 0;
    }
    // The weights' rounding must not make a grey that moved by exactly `levels` fall short.
    const double least = levels - 1e-9;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i) {
        if (std::abs(luminance(after.pixels[i]) - luminance(before.pixels[i])) >= least) {
            ++changed;
        }
    }
    // Divided by all pixels: in the test, 2 of 4 pixels moving by 16 gives 0.5.
    return static_cast<double>(changed) / static_cast<double>(before.pixels.size());
}

double mean_change(const ScreenPicture& before, const ScreenPicture& after, int step) {
    if (before.width != after.width || before.height != after.height || step < 1) {
        return 0;
    }
    double sum = 0;
    std::size_t count = 0;
    // Samples the pixels at multiples of step in both axes: a width of 10 with step 4 reads x = 0,
    // 4 and 8.
    for (int y = 0; y < before.height; y += step) {
        for (int x = 0; x < before.width; x += step) {
            sum += std::abs(luminance(after.at(x, y)) - luminance(before.at(x, y)));
            ++count;
        }
    }
    // count stays 0 when the width or the height is 0.
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

double largest_change(const ScreenPicture& before, const ScreenPicture& after) {
    if (before.pixels.size() != after.pixels.size()) {
        return 0;
    }
    double largest = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i) {
        largest =
            std::max(largest, std::abs(luminance(after.pixels[i]) - luminance(before.pixels[i])));
    }
    return largest;
}

Area middle_half(const ScreenPicture& picture) {
    // Integer division: a width of 64 gives x 16 and width 32; odd sizes round down.
    return {picture.width / 4, picture.height / 4, picture.width / 2, picture.height / 2};
}

double detail(const ScreenPicture& picture, Area area) {
    // The area's border rows and columns need neighbours inside the picture.
    const int left = std::max(area.x, 1);
    const int top = std::max(area.y, 1);
    // right and bottom are exclusive, so the last column used is width - 2, whose right neighbour
    // is width - 1.
    const int right = std::min(area.x + area.width, picture.width - 1);
    const int bottom = std::min(area.y + area.height, picture.height - 1);
    double sum = 0;
    double squares = 0;
    std::size_t count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double laplacian =
                4 * luminance(picture.at(x, y)) - luminance(picture.at(x - 1, y)) -
                luminance(picture.at(x + 1, y)) - luminance(picture.at(x, y - 1)) -
                luminance(picture.at(x, y + 1));
            sum += laplacian;
            squares += laplacian * laplacian;
            ++count;
        }
    }
    // An area with no interior pixel, such as one in a picture under three pixels wide, gives 0.
    if (count == 0) {
        return 0;
    }
    const double mean = sum / static_cast<double>(count);
    // Variance as the mean of the squares minus the square of the mean.
    return squares / static_cast<double>(count) - mean * mean;
}

}  // namespace morvi::test
