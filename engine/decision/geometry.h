#pragma once

namespace morvi {

// A point in normalised image coordinates: x from the left edge, y upward from the bottom edge,
// both 0–1 inside the image.
struct Point {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Point&) const = default;
};

// An axis-aligned rectangle in normalised image coordinates (origin at its bottom left).
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

}  // namespace morvi
