/*
 * Geometry on rectangles turned about their centres in y-down image pixels: finding a turn angle,
 * moving and squaring a region, bounding points along turned axes, mapping rectangle-relative
 * coordinates into the image, and comparing two rectangles by their axis-aligned bounds. Each
 * function rebuilds the turned axes from the angle: (c, s) is the rectangle's own x axis and (-s,
 * c) its y axis.
 */
#include "vision/rotated_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace morvi::vision {

namespace {

struct Bounds {
    double left, top, right, bottom;
};

// A 4 × 2 rectangle turned by 90° gets half-width 1 and half-height 2.
Bounds axis_aligned(const RotatedRect& rect) {
    const double c = std::abs(std::cos(rect.angle));
    const double s = std::abs(std::sin(rect.angle));
    const double halfWidth = (c * rect.width + s * rect.height) / 2;
    const double halfHeight = (s * rect.width + c * rect.height) / 2;
    return {rect.center.x - halfWidth, rect.center.y - halfHeight, rect.center.x + halfWidth,
            rect.center.y + halfHeight};
}

}  // namespace

// From (0, 0) to (0, -10) points straight up: atan2(10, 0) = π/2, so target π/2 gives 0. The floor
// step wraps into [-π, π): 3π/2 gives floor(1.25) = 1 and so -π/2.
double rotation_towards(Vec2 from, Vec2 to, double target) {
    // Screen y points down, so the upward direction has a negative y difference.
    const double angle = target - std::atan2(-(to.y - from.y), to.x - from.x);
    constexpr double kTwoPi = 2 * std::numbers::pi;
    return angle - kTwoPi * std::floor((angle + std::numbers::pi) / kTwoPi);
}

// The shift is in units of width and height along the turned axes: shiftY 0.5 on a 100-high
// rectangle at angle 0 moves the centre 50 pixels down. Squaring happens after the shift; the
// angle is kept.
RotatedRect transformed(const RotatedRect& rect, const RectTransform& transform) {
    const double c = std::cos(rect.angle);
    const double s = std::sin(rect.angle);
    const double alongX = rect.width * transform.shiftX;
    const double alongY = rect.height * transform.shiftY;
    RotatedRect result = rect;
    result.center.x += alongX * c - alongY * s;
    result.center.y += alongX * s + alongY * c;
    const double side = std::max(rect.width, rect.height) * transform.scale;
    result.width = side;
    result.height = side;
    return result;
}

// Each point is projected onto the turned axes; the extents give width and height, and the (u, v)
// midpoint is turned back into image coordinates.
RotatedRect bounding_rect(std::span<const Vec2> points, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double minU = kInf, maxU = -kInf, minV = kInf, maxV = -kInf;
    for (const Vec2& p : points) {
        const double u = p.x * c + p.y * s;
        const double v = -p.x * s + p.y * c;
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    // With no points the bounds are still infinite, so this returns a zero rectangle at the origin
    // before they are used.
    if (points.empty()) {
        return {{}, 0.0, 0.0, angle};
    }
    const double u = (minU + maxU) / 2;
    const double v = (minV + maxV) / 2;
    return {{u * c - v * s, u * s + v * c}, maxU - minU, maxV - minV, angle};
}

// (0.5, 0.5) gives the centre; (1, 0.5) at angle 0 gives the centre moved width/2 along x.
Vec2 rect_point(const RotatedRect& rect, double u, double v) {
    const double c = std::cos(rect.angle);
    const double s = std::sin(rect.angle);
    const double a = (u - 0.5) * rect.width;
    const double b = (v - 0.5) * rect.height;
    return {rect.center.x + a * c - b * s, rect.center.y + a * s + b * c};
}

// Measured on axis-aligned bounds, two thin rectangles turned 45° can overlap here without
// touching. 2 × 2 boxes at x 0 and 1: intersection 2, union 4 + 4 - 2 = 6, result 1/3.
double bounds_overlap(const RotatedRect& a, const RotatedRect& b) {
    const Bounds p = axis_aligned(a);
    const Bounds q = axis_aligned(b);
    const double width = std::min(p.right, q.right) - std::max(p.left, q.left);
    const double height = std::min(p.bottom, q.bottom) - std::max(p.top, q.top);
    // The negated test also sends NaN extents to 0.
    if (!(width > 0 && height > 0)) {
        return 0.0;
    }
    const double intersection = width * height;
    const double unionArea = (p.right - p.left) * (p.bottom - p.top) +
                             (q.right - q.left) * (q.bottom - q.top) - intersection;
    return unionArea > 0 ? intersection / unionArea : 0.0;
}

}  // namespace morvi::vision
