#pragma once

#include <optional>
#include <span>
#include <vector>

#include "decision/geometry.h"

namespace morvi {

// The face as a convex polygon — contour, eyebrows and the forehead above them — and the
// distance of a point from it in face widths.
class FaceRegion {
  public:
    // None unless the inputs make a usable face: a proper box, a finite positive aspect
    // (image height / width), |yaw| ≤ 0.65, at least 5 contour and 2 + 2 brow points, all inside
    // the image, and brows far enough apart to give the face a direction.
    static std::optional<FaceRegion> make(std::span<const Point> contour,
                                          std::span<const Point> leftBrow,
                                          std::span<const Point> rightBrow, Rect box, double aspect,
                                          double yaw);

    // 0 inside the polygon, else the distance to its nearest edge in face widths; none for a
    // point outside the image.
    std::optional<double> distance(Point point) const;

    // Counter-clockwise, starting at the smallest x (then smallest y), at least 3 points.
    const std::vector<Point>& polygon() const { return polygon_; }
    double width() const { return width_; }
    double aspect() const { return aspect_; }

  private:
    FaceRegion(std::vector<Point> polygon, double width, double aspect)
        : polygon_(std::move(polygon)), width_(width), aspect_(aspect) {}

    static std::vector<Point> convexHull(std::vector<Point> points);

    std::vector<Point> polygon_;
    double width_;
    double aspect_;
};

}  // namespace morvi
