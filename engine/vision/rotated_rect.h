#pragma once

#include <span>

namespace morvi::vision {

// A point in image pixels: origin at the top-left corner, y downward (the camera's row order).
struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

// A rectangle turned by `angle` radians about its centre, in image pixels. A positive angle
// turns it clockwise on screen (y points down).
struct RotatedRect {
    Vec2 center;
    double width = 0.0;
    double height = 0.0;
    double angle = 0.0;
};

// How a region found by a detector becomes the crop its landmark model sees: shifted along its
// own axes (in units of its size), squared on its longer side, then scaled.
struct RectTransform {
    double scale = 1.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
};

// The angle that turns the line from `from` to `to` into the direction `target` (radians,
// measured counter-clockwise on screen from the x axis), normalised to [-π, π).
double rotation_towards(Vec2 from, Vec2 to, double target);

RotatedRect transformed(const RotatedRect& rect, const RectTransform& transform);

// The smallest rectangle turned by `angle` that holds all points.
RotatedRect bounding_rect(std::span<const Vec2> points, double angle);

// The image point at (u, v) of the rectangle, where (0, 0) is its top-left and (1, 1) its
// bottom-right corner in its own turned frame.
Vec2 rect_point(const RotatedRect& rect, double u, double v);

// Intersection over union of the axis-aligned bounds of two rectangles.
double bounds_overlap(const RotatedRect& a, const RotatedRect& b);

}  // namespace morvi::vision
